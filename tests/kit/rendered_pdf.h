// Reading back what the renderers wrote, through tools that share no code with the writer: qpdf
// for the file's objects and the page's content operators, poppler for an independent reading of
// the page size, and poppler's pdftoppm for the pixels a reader shows.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vaskel::testing {

// One content-stream operator with its operands, in stream order.
struct ContentOperator {
    std::string name;
    std::vector<QPDFObjectHandle> operands;

    // Operand `index` as a number; throws when it is none.
    double number(std::size_t index) const { return QPDFObjectHandle(operands.at(index)).getNumericValue(); }
};

// The single page of a PDF, read with qpdf without recovery.
class StrictPDF {
public:
    explicit StrictPDF(const std::filesystem::path& path)
    {
        pdf_.setSuppressWarnings(true);
        pdf_.setAttemptRecovery(false);
        pdf_.processFile(path.c_str());
        pages_ = QPDFPageDocumentHelper(pdf_).getAllPages();
    }

    std::size_t pageCount() const { return pages_.size(); }
    bool anyWarnings() { return pdf_.anyWarnings(); }

    QPDFObjectHandle::Rectangle mediaBox() { return page().getMediaBox().getArrayAsRectangle(); }
    // The page's own /UserUnit; nothing when it has none.
    std::optional<double> userUnit()
    {
        QPDFObjectHandle unit = page().getObjectHandle().getKey("/UserUnit");
        return unit.isNull() ? std::nullopt : std::optional(unit.getNumericValue());
    }
    std::string info(const char* key) { return pdf_.getTrailer().getKey("/Info").getKey(key).getUTF8Value(); }

    std::vector<ContentOperator> operators()
    {
        struct Collector : QPDFObjectHandle::ParserCallbacks {
            std::vector<ContentOperator> operators;
            std::vector<QPDFObjectHandle> pending;
            void handleObject(QPDFObjectHandle object) override
            {
                if (object.isOperator()) {
                    operators.push_back({object.getOperatorValue(), std::move(pending)});
                    pending.clear();
                } else {
                    pending.push_back(object);
                }
            }
            void handleEOF() override {}
        } collector;
        page().parseContents(&collector);
        return collector.operators;
    }

    // The image XObjects the page paints, by resource name.
    std::map<std::string, QPDFObjectHandle> images() { return page().getImages(); }

private:
    QPDFPageObjectHelper& page() { return pages_.at(0); }

    QPDF pdf_;
    std::vector<QPDFPageObjectHelper> pages_;
};

// The media box size of every page as poppler reads it, in default units.
inline std::vector<std::array<double, 2>> popplerPageSizes(const std::filesystem::path& path)
{
    const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
    // A locked document must not be asked for its pages.
    if (!document || document->is_locked()) {
        throw std::runtime_error("poppler cannot open " + path.string());
    }
    std::vector<std::array<double, 2>> sizes;
    for (int index = 0; index < document->pages(); ++index) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        const poppler::rectf box = page->page_rect(poppler::media_box);
        sizes.push_back({box.width(), box.height()});
    }
    return sizes;
}

// The first page as pdftoppm renders it at `dpi`: 8-bit RGB, rows from the top of the page.
struct RenderedPage {
    int width = 0;
    int height = 0;
    QByteArray samples;

    std::array<int, 3> pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            throw std::out_of_range("no such pixel");
        }
        const qsizetype at = (qsizetype(y) * width + x) * 3;
        return {std::uint8_t(samples[at]), std::uint8_t(samples[at + 1]), std::uint8_t(samples[at + 2])};
    }
    // The pixel at a point given in inches from the page's top-left corner.
    std::array<int, 3> at(double xInches, double yInches, int dpi) const { return pixel(int(xInches * dpi), int(yInches * dpi)); }
};

inline RenderedPage renderFirstPage(const std::filesystem::path& pdf, int dpi)
{
    const QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"), QStringLiteral("-f"),
                   QStringLiteral("1"), QString::fromStdString(pdf.string()), prefix});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("pdftoppm failed: " + process.readAllStandardError().toStdString());
    }
    QFile file(prefix + QStringLiteral(".ppm"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("pdftoppm wrote no image");
    }
    // "P6", width, height and 255, separated by white space, then one white-space byte and the samples.
    const QByteArray bytes = file.readAll();
    const auto isSpace = [&](qsizetype at) { return std::isspace(std::uint8_t(bytes[at])) != 0; };
    QList<QByteArray> header;
    qsizetype offset = 0;
    while (header.size() < 4) {
        while (offset < bytes.size() && isSpace(offset)) {
            ++offset;
        }
        const qsizetype start = offset;
        while (offset < bytes.size() && !isSpace(offset)) {
            ++offset;
        }
        header.append(bytes.mid(start, offset - start));
    }
    RenderedPage page;
    page.width = header[1].toInt();
    page.height = header[2].toInt();
    page.samples = bytes.mid(offset + 1);
    if (header[0] != "P6" || header[3] != "255" || page.samples.size() != qsizetype(page.width) * page.height * 3) {
        throw std::runtime_error("pdftoppm wrote an unexpected image");
    }
    return page;
}

} // namespace vaskel::testing
