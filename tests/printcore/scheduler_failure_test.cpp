#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vaskel {
namespace {

// The scheduler's own answer stands as it is, by its status's name when its text says nothing; a
// print that never reached it is said to be unsent in the current language.
TEST(SchedulerFailureTest, TheSchedulersAnswerStandsAndAnUnsentPrintIsSaidSo)
{
    struct Case {
        SchedulerFailure failure;
        VaskelLanguage::Case language;
        const char* description;
    };
    const Case cases[] = {
        // The scheduler answered.
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "Job #7 is finished and cannot be altered.", true, 0, 200},
         VaskelLanguage::simplifiedChinese, "Job #7 is finished and cannot be altered."},
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "", true, 0, 200}, VaskelLanguage::english, "client-error-not-possible"},
        // A status libcups has no name for, which its enumeration cannot hold either.
        {{0x7fff, "", true, 0, 200}, VaskelLanguage::english, "0x7fff"},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 500}, VaskelLanguage::english,
         "The print system answered with HTTP status 500 and did not take the job."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 426}, VaskelLanguage::simplifiedChinese,
         "打印系统以 HTTP 状态 426 作答，未接收任务。"},
        // It did not.
        {{IPP_STATUS_ERROR_INTERNAL, "", false, 0, 0}, VaskelLanguage::simplifiedChinese, "无法连接到打印系统。"},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 0, true}, VaskelLanguage::english,
         "The print system's answer could not be read. The print was not sent."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, ECONNRESET, 0}, VaskelLanguage::english,
         "The print was not sent because the connection to the print system broke (Connection reset by peer)."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 0}, VaskelLanguage::simplifiedChinese,
         "由于与打印系统的连接中断，打印未发送。"},
    };
    for (const Case& c : cases) {
        const VaskelLanguage::ScopedOverride language(c.language);
        EXPECT_EQ(c.failure.description(), QString::fromUtf8(c.description)) << c.description;
    }
}

} // namespace
} // namespace vaskel
