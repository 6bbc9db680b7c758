// Runs against its own test scheduler whose printer simulator is a 60-inch roll printer, so this
// is a test program of its own.
#include "native_print_factory.h"

#include "pdf_writer.h"
#include "roll_pdf_user_unit.h"
#include "vaskel_error.h"

#include "cups_sandbox.h"
#include "thrown_message.h"
#include "vaskel_language.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cups/cups.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::CupsSandbox;

const std::string notFound = "The specified system print queue was not found: %1. Refresh and select it again.";
const std::string notExact = "The selected printer could not be matched exactly. No other printer was used as a fallback.";

std::string notFoundFor(const std::string& name)
{
    return QString::fromStdString(notFound).arg(QString::fromStdString(name)).toStdString();
}

std::string fileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A job attribute as the scheduler keeps it, or its state once the job has ended.
class SchedulerJobs {
public:
    explicit SchedulerJobs(const CupsSandbox& sandbox) : address_(sandbox.schedulerAddress()) {}

    std::unique_ptr<ipp_t, decltype(&ippDelete)> attributes(int job) const
    {
        const std::size_t colon = address_.rfind(':');
        const int port = std::stoi(address_.substr(colon + 1));
        http_t* http = httpConnect2("localhost", port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", port, "/jobs/%d", job);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(http, request, "/"), &ippDelete);
        httpClose(http);
        return response;
    }

    // Waits up to a minute for the job to end; its final job-state.
    int finalState(int job) const
    {
        for (int attempt = 0; attempt < 600; ++attempt) {
            const auto response = attributes(job);
            const int state = ippGetInteger(ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM), 0);
            if (state >= IPP_JSTATE_CANCELED) {
                return state;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    std::string text(int job, const char* name) const
    {
        const auto response = attributes(job);
        ipp_attribute_t* attribute = ippFindAttribute(response.get(), name, IPP_TAG_ZERO);
        if (attribute == nullptr) {
            return "(none)";
        }
        char value[256];
        ippAttributeString(attribute, value, sizeof value);
        return value;
    }

private:
    std::string address_;
};

class NativePrintFactoryTest : public ::testing::Test {
protected:
    static constexpr const char* rawQueue = "Vaskel_Raw";
    static constexpr const char* printerClass = "Vaskel_Class";

    static void SetUpTestSuite()
    {
        setenv("PRINTER_PROFILE", "roll60", 1);
        CupsSandbox& sandbox = CupsSandbox::shared();
        // A raw queue on the simulator hands it the submitted file as it is.
        if (sandbox.runTool("/usr/bin/lpstat", {"-a"}).find(rawQueue) == std::string::npos) {
            sandbox.runTool("/usr/sbin/lpadmin", {"-p", rawQueue, "-E", "-v", sandbox.printerURI()});
            sandbox.runTool("/usr/sbin/lpadmin", {"-p", CupsSandbox::everywhereQueue, "-c", printerClass});
            sandbox.runTool("/usr/sbin/cupsenable", {printerClass});
            sandbox.runTool("/usr/sbin/cupsaccept", {printerClass});
        }
    }

    CupsSandbox& sandbox() const { return CupsSandbox::shared(); }

    // A 60 × 300-inch roll page as the renderer writes it: 2880 × 14400 with /UserUnit 1.5.
    fs::path writeRoll(const char* name) const
    {
        const fs::path file = fs::path(directory_.path().toStdString()) / name;
        PDFWriter writer(file, 2880, 14400, QStringLiteral("Roll"), QStringLiteral("Tests"));
        writer.setFillGray(0.25);
        writer.fillRect({100, 100, 2680, 14200});
        writer.finish();
        RollPDFUserUnit::apply(1.5, file);
        return file;
    }

    PreparedNativePrint build(const fs::path& file, const char* queue) const
    {
        return NativePrintFactory::buildOperation(*FileURL::fromPath(file), QString::fromLatin1(queue),
                                                  QStringLiteral("Roll 60 x 300"), 60, 300, sandbox().schedulerAddress());
    }

    // The documents the simulator kept; beside each it keeps its print command's output (.prn).
    std::set<fs::path> receivedFiles() const
    {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(sandbox().folder() / "jobs")) {
            if (entry.path().extension() == ".pdf") {
                files.insert(entry.path());
            }
        }
        return files;
    }

    // The one document the simulator received since `before`.
    fs::path receivedSince(const std::set<fs::path>& before) const
    {
        std::vector<fs::path> added;
        for (const fs::path& file : receivedFiles()) {
            if (!before.contains(file)) {
                added.push_back(file);
            }
        }
        EXPECT_EQ(added.size(), 1u);
        return added.empty() ? fs::path() : added.front();
    }

    std::string resolveMessage(const std::string& name, const std::string& address) const
    {
        return thrownMessage<VaskelError>(
            [&] { NativePrintFactory::resolvePrinter(QString::fromStdString(name), address); });
    }

    QTemporaryDir directory_;
    VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
};

TEST_F(NativePrintFactoryTest, ResolvesOnlyTheExactPrinter)
{
    const std::string address = sandbox().schedulerAddress();
    EXPECT_EQ(NativePrintFactory::resolvePrinter(QString::fromLatin1(rawQueue), address).name, rawQueue);
    struct Case {
        std::string name;
        std::string message;
    };
    const Case cases[] = {
        {"Canon iPF9400", notFoundFor("Canon iPF9400")},
        {"", notFoundFor("")},
        {"Café", notFoundFor("Café")},
        {"Sandbox/", notFoundFor("Sandbox/")},
        {"No_Such_Queue", notFoundFor("No_Such_Queue")},
        // The scheduler finds a queue whatever the case of its name.
        {"vaskel_raw", notExact},
        {"SANDBOX", notExact},
        {printerClass, notExact},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolveMessage(c.name, address), c.message) << c.name;
    }
    // A scheduler that cannot be reached has no such queue either.
    EXPECT_EQ(resolveMessage(rawQueue, "localhost:1"), notFoundFor(rawQueue));

    VaskelLanguage::ScopedOverride chinese(VaskelLanguage::simplifiedChinese);
    EXPECT_EQ(resolveMessage("Canon iPF9400", address), "未找到指定的系统打印队列：Canon iPF9400。请刷新后重新选择。");
    EXPECT_EQ(resolveMessage("sandbox", address), "无法准确对应所选打印机，未回退到其他打印机。");
}

TEST_F(NativePrintFactoryTest, RawQueueReceivesTheCheckedBytes)
{
    const fs::path roll = writeRoll("roll.pdf");
    const std::set<fs::path> before = receivedFiles();
    const PreparedNativePrint print = build(roll, rawQueue);
    EXPECT_EQ(print.settings.paperSizePoints, (Size{4320, 21600}));
    const int job = print.submit();
    const SchedulerJobs jobs(sandbox());
    ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);
    EXPECT_EQ(fileBytes(receivedSince(before)), fileBytes(roll));
}

TEST_F(NativePrintFactoryTest, EverywhereQueuePrintsAtPhysicalSizeWhateverTheOperatorChose)
{
    const std::set<fs::path> before = receivedFiles();
    PreparedNativePrint print = build(writeRoll("roll.pdf"), CupsSandbox::everywhereQueue);
    print.settings.jobOptions = {{"print-scaling", "fit"}, {"PageSize", "A0"}, {"copies", "3"}, {"print-quality", "5"}};
    const int job = print.submit();
    const SchedulerJobs jobs(sandbox());
    EXPECT_EQ(jobs.text(job, "PageSize"), "Custom.4320x21600");
    EXPECT_EQ(jobs.text(job, "print-scaling"), "none");
    EXPECT_EQ(jobs.text(job, "fit-to-page"), "false");
    EXPECT_EQ(jobs.text(job, "number-up"), "1");
    EXPECT_EQ(jobs.text(job, "copies"), "1");
    EXPECT_EQ(jobs.text(job, "print-quality"), "high");
    EXPECT_EQ(jobs.text(job, "orientation-requested"), "(none)");
    ASSERT_EQ(jobs.finalState(job), IPP_JSTATE_COMPLETED);

    QPDF received;
    received.processFile(receivedSince(before).c_str());
    ASSERT_EQ(received.getAllPages().size(), 1u);
    QPDFObjectHandle page = received.getAllPages().front();
    const QPDFObjectHandle::Rectangle box = QPDFPageObjectHelper(page).getMediaBox().getArrayAsRectangle();
    const double unit = page.hasKey("/UserUnit") ? page.getKey("/UserUnit").getNumericValue() : 1;
    EXPECT_NEAR((box.urx - box.llx) * unit, 4320, 1);
    EXPECT_NEAR((box.ury - box.lly) * unit, 21600, 1);
}

TEST_F(NativePrintFactoryTest, FailuresAreNeverSuccesses)
{
    const fs::path roll = writeRoll("roll.pdf");

    // The settings the dialog returns are checked again.
    PreparedNativePrint shrunk = build(roll, rawQueue);
    shrunk.settings.scalingFactor = 0.5;
    EXPECT_EQ(thrownMessage<VaskelError>([&] { shrunk.submit(); }),
              "The print system did not retain the physical page size and 100% scale. Printing was stopped to avoid "
              "shrinking the artwork.");

    // The scheduler's own reason.
    const PreparedNativePrint refused = build(roll, CupsSandbox::rawQueue);
    EXPECT_THAT(thrownMessage<VaskelError>([&] { refused.submit(); }), ::testing::HasSubstr("not accepting jobs"));

    // A file written in place after it was checked is not sent, and its job is cancelled.
    const PreparedNativePrint changed = build(roll, rawQueue);
    std::ofstream(roll, std::ios::binary | std::ios::app) << "% appended\n";
    EXPECT_EQ(thrownMessage<VaskelError>([&] { changed.submit(); }),
              "Cannot read the PDF to print. The original file and job record were kept.");

    // The document is checked before the queue.
    EXPECT_EQ(thrownMessage<VaskelError>([&] { build(roll.parent_path() / "missing.pdf", "No Such Queue"); }),
              "Cannot read the PDF to print. The original file and job record were kept.");
}

} // namespace
} // namespace vaskel
