#include "printcore/scheduler_failure.h"

#include "localization/vaskel_language.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vaskel {
namespace {

// The scheduler's own answer is told in whole sentences, by its status's name when its text says
// nothing and with what to check where the status alone does not say; a print that never reached
// it is said to be unsent in the current language.
TEST(SchedulerFailureTest, TheSchedulersAnswerIsToldInWholeSentencesAndAnUnsentPrintIsSaidSo)
{
    struct Case {
        SchedulerFailure failure;
        VaskelLanguage::Case language;
        const char* description;
    };
    const Case cases[] = {
        // The scheduler answered, with a text of its own that ends a sentence or does not.
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "Job #7 is finished and cannot be altered.", true, 0, 200},
         VaskelLanguage::simplifiedChinese, "打印系统未接收任务：Job #7 is finished and cannot be altered."},
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "  Destination \"roll\" is not accepting jobs \n", true, 0, 200},
         VaskelLanguage::english, "The print system did not take the job: Destination \"roll\" is not accepting jobs."},
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, "队列已停止。", true, 0, 200}, VaskelLanguage::simplifiedChinese,
         "打印系统未接收任务：队列已停止。"},
        // Or by its status alone.
        {{IPP_STATUS_ERROR_NOT_POSSIBLE, " ", true, 0, 200}, VaskelLanguage::english,
         "The print system answered with IPP status client-error-not-possible and did not take the job. The print "
         "system's error log may say why."},
        // A status libcups has no name for, which its enumeration cannot hold either.
        {{0x7fff, "", true, 0, 200}, VaskelLanguage::english,
         "The print system answered with IPP status 0x7fff and did not take the job. The print system's error log "
         "may say why."},
        {{IPP_STATUS_ERROR_FORBIDDEN, "", true, 0, 200}, VaskelLanguage::simplifiedChinese,
         "打印系统以 IPP 状态 client-error-forbidden 作答，未接收任务。打印系统的访问规则拒绝了此用户：请与打印系统的管理员核对这些规则。"},
        {{IPP_STATUS_ERROR_BUSY, "", true, 0, 200}, VaskelLanguage::english,
         "The print system answered with IPP status server-error-busy and did not take the job. The print system is "
         "busy: try again in a moment."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 500}, VaskelLanguage::english,
         "The print system answered with HTTP status 500 and did not take the job. The print system's error log may "
         "say why."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 503}, VaskelLanguage::english,
         "The print system answered with HTTP status 503 and did not take the job. The print system is busy: try "
         "again in a moment."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 403}, VaskelLanguage::english,
         "The print system answered with HTTP status 403 and did not take the job. The print system's access rules "
         "refuse this user: check them with the print system's administrator."},
        {{IPP_STATUS_ERROR_INTERNAL, "", true, 0, 426}, VaskelLanguage::simplifiedChinese,
         "打印系统以 HTTP 状态 426 作答，未接收任务。打印系统要求加密连接，而本程序不建立加密连接：请检查打印系统的设置是否要求本机的连接加密。"},
        // It did not.
        {{IPP_STATUS_ERROR_INTERNAL, "", false, 0, 0}, VaskelLanguage::simplifiedChinese,
         "无法连接到打印系统，打印未发送。请检查打印系统是否正在运行。"},
        {{IPP_STATUS_ERROR_INTERNAL, "", false, ECONNREFUSED, 0}, VaskelLanguage::english,
         "The print system could not be reached. The print was not sent. Check that the print system is running."},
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
