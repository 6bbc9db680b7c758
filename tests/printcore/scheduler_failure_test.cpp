#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vaskel {
namespace {

// The scheduler's own answer stands as it is; a job that never reached it is said to be unsent in
// the current language first, and libcups' text follows only when it says more than success.
TEST(SchedulerFailureTest, AnUnsentJobIsSaidSoFirstAndTextThatReadsAsSuccessIsLeftOut)
{
    struct Case {
        SchedulerFailure failure;
        VaskelLanguage::Case language;
        const char* description;
    };
    const Case cases[] = {
        // The scheduler answered.
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "Job #7 is finished and cannot be altered.", true, 0, HTTP_STATUS_OK},
         VaskelLanguage::english, "Job #7 is finished and cannot be altered."},
        {{IPP_STATUS_ERROR_INTERNAL, "Internal Server Error", true, 0, HTTP_STATUS_SERVER_ERROR},
         VaskelLanguage::english, "Internal Server Error"},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, HTTP_STATUS_SERVER_ERROR}, VaskelLanguage::english,
         "The print system answered with HTTP status 500 and did not take the job."},
        // The connection broke: a text that reads as a success, or none, is left out.
        {{IPP_STATUS_ERROR_INTERNAL, "Success", true, 0, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke."},
        {{IPP_STATUS_ERROR_INTERNAL, "Success", true, 0, HTTP_STATUS_ERROR}, VaskelLanguage::simplifiedChinese,
         "由于与打印系统的连接中断，打印未发送。"},
        {{IPP_STATUS_OK, "successful-ok", true, 0, HTTP_STATUS_CONTINUE}, VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke."},
        // The system's text of the connection's error, and libcups' when it says something else.
        {{IPP_STATUS_OK, "successful-ok", true, ECONNRESET, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke (Connection reset by peer)."},
        {{IPP_STATUS_ERROR_INTERNAL, "Broken pipe", true, EPIPE, HTTP_STATUS_ERROR}, VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke (Broken pipe)."},
        {{IPP_STATUS_ERROR_INTERNAL, "Connection reset by peer", true, 0, HTTP_STATUS_ERROR},
         VaskelLanguage::simplifiedChinese, "由于与打印系统的连接中断，打印未发送。（libcups：Connection reset by peer）"},
        {{IPP_STATUS_ERROR_INTERNAL, "Unable to finish request.", true, ECONNRESET, HTTP_STATUS_CONTINUE},
         VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke (Connection reset by peer). "
         "(libcups: Unable to finish request.)"},
        // No connection at all.
        {{IPP_STATUS_OK, "", false, 0, HTTP_STATUS_ERROR}, VaskelLanguage::simplifiedChinese, "无法连接到打印系统。"},
        {{IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, "Connection refused", false, 0, HTTP_STATUS_ERROR},
         VaskelLanguage::english, "The print system could not be reached. (libcups: Connection refused)"},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        EXPECT_EQ(c.failure.description(), QString::fromUtf8(c.description)) << c.failure.libraryText;
    }
}

} // namespace
} // namespace vaskel
