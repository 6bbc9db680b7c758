#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vaskel {
namespace {

TEST(SchedulerFailureTest, ATextThatReadsAsSuccessGivesWayToWhatBecameOfTheConnection)
{
    struct Case {
        SchedulerFailure failure;
        VaskelLanguage::Case language;
        const char* description;
    };
    const Case cases[] = {
        // libcups' own reason stands as it is.
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "Job #7 is finished and cannot be altered.", true, 0, HTTP_STATUS_OK},
         VaskelLanguage::english, "Job #7 is finished and cannot be altered."},
        {{IPP_STATUS_ERROR_INTERNAL, "Broken pipe", true, EPIPE, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "Broken pipe"},
        // A failure recorded with the description of error number 0, or with no text.
        {{IPP_STATUS_ERROR_INTERNAL, "Success", true, 0, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "The print system closed the connection without confirming the job. (libcups: Success)"},
        {{IPP_STATUS_ERROR_INTERNAL, "Success", true, 0, HTTP_STATUS_ERROR}, VaskelLanguage::simplifiedChinese,
         "打印系统未确认任务就关闭了连接。（libcups：Success）"},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, HTTP_STATUS_SERVER_ERROR}, VaskelLanguage::english,
         "The print system answered with HTTP status 500 and did not take the job."},
        // Nothing recorded: the text is the request before's, so it is left out.
        {{IPP_STATUS_OK, "successful-ok", true, ECONNRESET, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "The connection to the print system broke: Connection reset by peer."},
        {{IPP_STATUS_OK, "successful-ok", true, 0, HTTP_STATUS_CONTINUE}, VaskelLanguage::english,
         "The print system closed the connection without confirming the job."},
        {{IPP_STATUS_OK, "", false, 0, HTTP_STATUS_ERROR}, VaskelLanguage::simplifiedChinese, "无法连接到打印系统。"},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        EXPECT_EQ(c.failure.description(), QString::fromUtf8(c.description)) << c.failure.libraryText;
    }
}

} // namespace
} // namespace vaskel
