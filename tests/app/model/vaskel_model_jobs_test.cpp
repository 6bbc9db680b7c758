#include "app/model/vaskel_model.h"

#include "error_dismissal.h"
#include "folder_snapshot.h"
#include "forked_child.h"
#include "localization/vaskel_language.h"
#include "qstring_printer.h"
#include "rendered_roll_fixture.h"
#include "vaskel_model_test_access.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vaskel {
namespace {

namespace fs = std::filesystem;
using testing::folderSnapshot;
using testing::writeFile;

const QString exported = QStringLiteral("The queued PDF was exported.");
const QString removed = QStringLiteral("The local job was removed.");
const QString pdfKept = QStringLiteral("The job record was removed, but its PDF could not be deleted. Check permissions "
                                       "for the app data folder.");

// What the file manager says about `path` when `code` stops an operation on it.
QString fileFailure(const fs::path& path, std::errc code)
{
    return QStringLiteral("The file operation on “%1” failed: %2.")
        .arg(QString::fromStdString(path.string()), QString::fromStdString(std::make_error_code(code).message()));
}

std::vector<QUuid> idsOf(const std::vector<StagedJob>& jobs)
{
    std::vector<QUuid> ids;
    for (const StagedJob& job : jobs) {
        ids.push_back(job.id);
    }
    return ids;
}

// A queue of two staged jobs, each with its PDF, found by the model at start-up; English texts.
class StagedJobActionsTest : public testing::RenderedRollTest {
protected:
    void SetUp() override
    {
        first_.id = QUuid::createUuid();
        first_.title = QStringLiteral("Roll Layout · 2 Artworks");
        second_.id = QUuid::createUuid();
        second_.title = QStringLiteral("canvas.pdf");
        LocalQueueStore(qa_).save({first_, second_});
        // More than one block of the copy, with every byte value.
        std::string bytes = "%PDF-1.4\n";
        for (int index = 0; bytes.size() < 1'500'000; ++index) {
            bytes += char(index * 7 % 256);
        }
        writeFile(pdf(first_), bytes);
        writeFile(pdf(second_), "%PDF-1.4 second\n");
        start();
        ASSERT_EQ(idsOf(model_->jobs()), (std::vector{first_.id, second_.id}));
    }

    fs::path pdf(const StagedJob& job) const { return qa_ / job.pdfFileName().toStdString(); }
    fs::path out() const { return base_ / "out"; }

    const VaskelLanguage::ScopedOverride english_{VaskelLanguage::english};
    StagedJob first_;
    StagedJob second_;
};

TEST_F(StagedJobActionsTest, ExportProposesTheTitleWithoutItsExtensionAndCopiesThePDFAsItIs)
{
    struct Case {
        QString title;
        QString proposed;
    };
    const Case cases[] = {
        {"Roll Layout · 2 Artworks", "Roll Layout · 2 Artworks-velko.pdf"},
        {"canvas.pdf", "canvas-velko.pdf"},
        {"archive.tar.gz", "archive.tar-velko.pdf"},
        {"trailing.", "trailing-velko.pdf"},
        {".profile", ".profile-velko.pdf"},
        {".profile.pdf", ".profile-velko.pdf"},
        {"..", "..-velko.pdf"},
        {"2024/05 proof.pdf", "2024-05 proof-velko.pdf"},
        {"dir.d/name", "dir.d-name-velko.pdf"},
        {"../../etc//passwd/", "..-..-etc-passwd-velko.pdf"},
        {QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("byte.pdf"), "nul-byte-velko.pdf"},
    };
    const std::string queueText = testing::fileBytes(qa_ / "queue.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The large PDF once, the small one for the other names.
        StagedJob job = &c == cases ? first_ : second_;
        job.title = c.title;
        const fs::path destination = out() / "copy.pdf";
        writeFile(destination, "an older copy");
        answer(destination);
        VaskelModelTestAccess::setMessage(*model_, {});
        model_->exportJob(job);
        EXPECT_TRUE(model_->busy()) << "the copy runs in the background";
        runner_->finishAll();
        EXPECT_FALSE(model_->busy());
        ASSERT_EQ(dialogs_->requests.size(), 1u);
        EXPECT_EQ(dialogs_->requests.front().suggestedName, c.proposed);
        EXPECT_EQ(dialogs_->requests.front().types, QList{pdfFileType()});
        dialogs_->requests.clear();
        EXPECT_EQ(model_->errorMessage(), std::nullopt);
        EXPECT_EQ(model_->message(), exported);
        EXPECT_EQ(testing::fileBytes(destination), testing::fileBytes(pdf(job)));
    }
    EXPECT_EQ(testing::fileBytes(qa_ / "queue.json"), queueText);
    EXPECT_EQ(idsOf(model_->jobs()), (std::vector{first_.id, second_.id}));
    EXPECT_EQ(folderSnapshot(out()).size(), 1u) << "no temporary file is left";

    // A cancelled dialog copies nothing and says nothing.
    VaskelModelTestAccess::setMessage(*model_, {});
    model_->exportJob(first_);
    runner_->finishAll();
    EXPECT_EQ(dialogs_->requests.size(), 1u);
    EXPECT_EQ(model_->message(), QString());
}

TEST_F(StagedJobActionsTest, AnExportThatCannotReadOrWriteLeavesEverythingAsItWas)
{
    fs::create_directories(out() / "folder.pdf" / "inside");
    writeFile(out() / "kept.pdf", "the operator's file");
    struct Case {
        const char* name;
        fs::path destination;
        std::function<void()> arrange;
        QString error;
    };
    const Case cases[] = {
        {"a folder at the destination", out() / "folder.pdf", [] {},
         fileFailure(out() / "folder.pdf", std::errc::is_a_directory)},
        {"the job's PDF deleted by hand", out() / "kept.pdf", [this] { fs::remove(pdf(first_)); },
         fileFailure(pdf(first_), std::errc::no_such_file_or_directory)},
    };
    VaskelModelTestAccess::setMessage(*model_, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto queueFolder = folderSnapshot(qa_);
        const auto outFolder = folderSnapshot(out());
        answer(c.destination);
        testing::dismissAllErrors(*model_);
        model_->exportJob(first_);
        runner_->finishAll();
        EXPECT_EQ(model_->errorMessage(), c.error);
        EXPECT_EQ(model_->message(), QString());
        EXPECT_EQ(folderSnapshot(qa_), queueFolder);
        EXPECT_EQ(folderSnapshot(out()), outFolder);
        EXPECT_EQ(idsOf(model_->jobs()), (std::vector{first_.id, second_.id}));
    }
}

TEST_F(StagedJobActionsTest, RemoveSavesTheRestOfTheQueueThenDeletesThePDF)
{
    model_->removeJob(first_);
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(model_->message(), removed);
    EXPECT_EQ(idsOf(model_->jobs()), std::vector{second_.id});
    EXPECT_EQ(idsOf(LocalQueueStore(qa_).load()), std::vector{second_.id});
    EXPECT_FALSE(fs::exists(pdf(first_)));
    EXPECT_TRUE(fs::exists(pdf(second_)));

    // A PDF already deleted by hand is no failure.
    fs::remove(pdf(second_));
    VaskelModelTestAccess::setMessage(*model_, {});
    model_->removeJob(second_);
    EXPECT_EQ(model_->message(), removed);
    EXPECT_TRUE(model_->jobs().empty());
    EXPECT_TRUE(LocalQueueStore(qa_).load().empty());
}

TEST_F(StagedJobActionsTest, AQueueFileThatCannotBeSavedKeepsTheJobAndItsPDF)
{
    // The queue file became a folder after start-up: the save's rename fails, even for root.
    fs::remove(qa_ / "queue.json");
    fs::create_directories(qa_ / "queue.json" / "inside");
    const auto before = folderSnapshot(qa_);
    const QString message = model_->message();
    model_->removeJob(first_);
    ASSERT_TRUE(model_->errorMessage());
    EXPECT_NE(model_->errorMessage()->indexOf(QStringLiteral("queue.json")), -1) << model_->errorMessage()->toStdString();
    EXPECT_EQ(model_->message(), message);
    EXPECT_EQ(idsOf(model_->jobs()), (std::vector{first_.id, second_.id}));
    EXPECT_EQ(folderSnapshot(qa_), before);
}

TEST_F(StagedJobActionsTest, APDFThatCannotBeDeletedStillRemovesTheRecord)
{
    // A non-empty folder in the PDF's place that the deleting user may not empty. Root may delete
    // anything, so the removal runs in a child without root's rights.
    fs::remove(pdf(first_));
    fs::create_directory(pdf(first_));
    writeFile(pdf(first_) / "page", "%PDF-1.4");
    fs::permissions(pdf(first_), fs::perms(0555));
    for (const fs::path& folder : {base_, qa_}) {
        fs::permissions(folder, fs::perms(0777));
    }
    const std::optional<std::string> outcome = resultInForkedChild([this] {
        becomeNobody();
        model_->removeJob(first_);
        return model_->message().toStdString() + " | " + std::to_string(model_->jobs().size());
    });
    fs::permissions(pdf(first_), fs::perms(0755));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, pdfKept.toStdString() + " | 1");
    EXPECT_EQ(idsOf(LocalQueueStore(qa_).load()), std::vector{second_.id});
    EXPECT_TRUE(fs::exists(pdf(first_) / "page"));
}

TEST_F(StagedJobActionsTest, NothingHappensWhileBusyOrWithoutTheQueueStore)
{
    const auto before = folderSnapshot(qa_);
    const QString message = model_->message();
    {
        const BusyHold hold = model_->holdBusy();
        model_->exportJob(first_);
        runner_->finishAll();
        model_->removeJob(first_);
    }
    EXPECT_TRUE(dialogs_->requests.empty());
    EXPECT_EQ(idsOf(model_->jobs()), (std::vector{first_.id, second_.id}));

    // Busy rising while the dialog is open stops the export too.
    std::optional<BusyHold> hold;
    dialogs_->whileOpen = [&] { hold.emplace(model_->holdBusy()); };
    answer(qa_ / "copy.pdf");
    model_->exportJob(first_);
    runner_->finishAll();
    EXPECT_EQ(dialogs_->requests.size(), 1u);
    dialogs_->whileOpen = nullptr;
    hold.reset();
    EXPECT_EQ(folderSnapshot(qa_), before);
    EXPECT_EQ(model_->message(), message);

    writeFile(qa_ / "queue.json", "[{}]");
    start();
    ASSERT_FALSE(model_->store());
    testing::dismissAllErrors(*model_);
    model_->exportJob(first_);
    runner_->finishAll();
    model_->removeJob(first_);
    EXPECT_TRUE(dialogs_->requests.empty());
    EXPECT_TRUE(fs::exists(pdf(first_)));
    EXPECT_EQ(model_->errorMessage(), std::nullopt);
    EXPECT_EQ(model_->message(), message);
}

} // namespace
} // namespace vaskel
