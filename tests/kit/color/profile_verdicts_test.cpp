#include "kit/color/profile_verdicts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vaskel {
namespace {

// A proof that counts how often it is made.
struct CountedProof {
    bool verdict;
    int made = 0;

    bool operator()()
    {
        ++made;
        return verdict;
    }
};

// Accepted and refused verdicts alike are kept, per bytes and per use: the same bytes for the
// other use, and other bytes for the same use, are proved on their own, however alike they are
// (bytes past a zero byte, the last of a megabyte).
TEST(ProfileVerdicts, EachKeyIsProvedOnceAndItsVerdictKept)
{
    ProfileVerdicts verdicts;
    const QByteArray profile("profile bytes");
    const QByteArray zeroInside("profile\0bytes", 13);
    const QByteArray large(1 << 20, 'p');
    QByteArray largeLastChanged = large;
    largeLastChanged.back() = 'q';
    struct Case { const char* key; QByteArray bytes; bool output; bool verdict; };
    const Case cases[] = {
        {"source, accepted", profile, false, true},
        {"output, refused", profile, true, false},
        {"one byte more, accepted as an output", profile + '\0', true, true},
        {"one byte changed, refused as a source", QByteArray("profile bytez"), false, false},
        {"zero byte inside, accepted as a source", zeroInside, false, true},
        {"changed past the zero byte, refused as a source", QByteArray("profile\0bytez", 13), false, false},
        {"1 MiB, refused as an output", large, true, false},
        {"1 MiB, last byte changed, accepted as an output", largeLastChanged, true, true},
    };
    for (const auto& [name, bytes, output, verdict] : cases) {
        CountedProof proof{verdict};
        const ProfileVerdicts::Key key(bytes, output);
        EXPECT_EQ(verdicts.judge(key, std::ref(proof)), verdict) << name;
        EXPECT_EQ(verdicts.judge(key, std::ref(proof)), verdict) << name;
        EXPECT_EQ(verdicts.judge(ProfileVerdicts::Key(QByteArray(bytes), output), std::ref(proof)), verdict) << name;
        EXPECT_EQ(proof.made, 1) << name;
    }
}

// The bytes a key was made from may be changed afterwards in place, as a buffer is reused: the
// verdict stays with the bytes that were judged.
TEST(ProfileVerdicts, AVerdictStaysWithTheBytesJudgedWhenTheirArrayChanges)
{
    ProfileVerdicts verdicts;
    QByteArray bytes("profile bytes");
    CountedProof accepted{true};
    EXPECT_TRUE(verdicts.judge(ProfileVerdicts::Key(bytes, true), std::ref(accepted)));
    bytes[0] = 'P';
    CountedProof refused{false};
    EXPECT_FALSE(verdicts.judge(ProfileVerdicts::Key(bytes, true), std::ref(refused)));
    EXPECT_TRUE(verdicts.judge(ProfileVerdicts::Key(QByteArray("profile bytes"), true), std::ref(accepted)));
    EXPECT_EQ(accepted.made, 1);
    EXPECT_EQ(refused.made, 1);
}

TEST(ProfileVerdicts, AProofThatThrowsLeavesNoVerdict)
{
    ProfileVerdicts verdicts;
    const ProfileVerdicts::Key key(QByteArray("profile bytes"), true);
    EXPECT_THROW(verdicts.judge(key, []() -> bool { throw std::bad_alloc(); }), std::bad_alloc);
    CountedProof proof{true};
    EXPECT_TRUE(verdicts.judge(key, std::ref(proof)));
    EXPECT_EQ(proof.made, 1);
}

// A render starts several artworks at once, each judging the same output profile: the first
// proof is waited for rather than made again beside it, and its verdict reaches every waiting
// judge even when it is not kept (a budget of nothing). The proof here holds on until every judge
// has been called and a while longer, so that the others arrive while it is under way; with the
// first proof failing, a waiting judge proves in its turn.
TEST(ProfileVerdicts, JudgementsOfOneKeyAtOnceWaitForTheProofUnderWay)
{
    constexpr int judges = 8;
    for (const qsizetype budget : {ProfileVerdicts::programBudget, qsizetype(0)}) {
        for (const bool firstThrows : {false, true}) {
            ProfileVerdicts verdicts(budget);
            const ProfileVerdicts::Key key(QByteArray("profile bytes"), true);
            std::atomic<int> called{0};
            std::atomic<int> made{0};
            std::atomic<int> accepted{0};
            const auto proof = [&]() -> bool {
                const int attempt = made.fetch_add(1);
                while (called < judges) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (firstThrows && attempt == 0) {
                    throw std::runtime_error("first proof failed");
                }
                return true;
            };
            std::vector<std::thread> threads;
            for (int judge = 0; judge < judges; ++judge) {
                threads.emplace_back([&] {
                    ++called;
                    try {
                        accepted += verdicts.judge(key, proof) ? 1 : 0;
                    } catch (const std::runtime_error&) {
                    }
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            EXPECT_EQ(made, firstThrows ? 2 : 1) << budget << ' ' << firstThrows;
            EXPECT_EQ(accepted, firstThrows ? judges - 1 : judges) << budget << ' ' << firstThrows;
        }
    }
}

// Room for three of the 10,000-byte profiles of bytesOf() with their bookkeeping, not for four.
constexpr qsizetype roomForThree = 35'000;

// 10,000 bytes of `name`, 20,000 for 'E', which takes the room of two.
QByteArray bytesOf(char name)
{
    return QByteArray(name == 'E' ? 20'000 : 10'000, name);
}

// Each step judges its profiles in turn and says whether each is proved (its verdict was not kept)
// or found; what a step finds was used more recently than what it proves gives up.
TEST(ProfileVerdicts, TheLeastRecentlyUsedVerdictsAreGivenUpForTheBudgetAndProvedAgain)
{
    ProfileVerdicts verdicts(roomForThree);
    std::map<char, CountedProof> proofs;
    struct Step { const char* profiles; bool proved; };
    const Step steps[] = {
        {"ABC", true},
        {"A", false},
        {"D", true}, // gives up B, not A, which was used since
        {"ACD", false},
        {"B", true}, // gives up A
        {"CDB", false},
        {"A", true}, // gives up C
        {"E", true}, // gives up D and B
        {"AE", false},
        {"DB", true},
    };
    for (const auto& [profiles, proved] : steps) {
        for (const char* name = profiles; *name != '\0'; ++name) {
            CountedProof& proof = proofs.try_emplace(*name, CountedProof{*name % 2 == 0}).first->second;
            const int madeBefore = proof.made;
            EXPECT_EQ(verdicts.judge(ProfileVerdicts::Key(bytesOf(*name), true), std::ref(proof)), proof.verdict)
                << profiles << ' ' << *name;
            EXPECT_EQ(proof.made - madeBefore, proved ? 1 : 0) << profiles << ' ' << *name;
        }
    }
}

TEST(ProfileVerdicts, AProfileLargerThanTheBudgetIsProvedEachTimeAndGivesUpNoVerdict)
{
    ProfileVerdicts verdicts(roomForThree);
    CountedProof kept{true};
    const auto judgeKept = [&] {
        for (const char name : {'A', 'B', 'C'}) {
            EXPECT_TRUE(verdicts.judge(ProfileVerdicts::Key(bytesOf(name), true), std::ref(kept))) << name;
        }
    };
    judgeKept();
    CountedProof large{false};
    const ProfileVerdicts::Key largeKey(QByteArray(40'000, 'L'), true);
    EXPECT_FALSE(verdicts.judge(largeKey, std::ref(large)));
    EXPECT_FALSE(verdicts.judge(largeKey, std::ref(large)));
    judgeKept();
    EXPECT_EQ(large.made, 2);
    EXPECT_EQ(kept.made, 3);
}

// Verdicts kept while a proof is under way take the budget over: they give up the oldest kept
// verdict, never the proof under way, which a judge of its key still waits for.
TEST(ProfileVerdicts, AProofUnderWayIsNotGivenUpForTheVerdictsKeptMeanwhile)
{
    ProfileVerdicts verdicts(roomForThree);
    const ProfileVerdicts::Key proving(bytesOf('X'), true);
    std::atomic<int> made{0};
    std::promise<void> started;
    std::promise<void> release;
    const auto proof = [&, released = release.get_future().share()] {
        if (made.fetch_add(1) == 0) {
            started.set_value();
        }
        released.wait();
        return true;
    };
    std::thread first([&] { EXPECT_TRUE(verdicts.judge(proving, proof)); });
    started.get_future().wait();
    CountedProof others{false};
    for (const char name : {'A', 'B', 'C', 'D'}) {
        EXPECT_FALSE(verdicts.judge(ProfileVerdicts::Key(bytesOf(name), true), std::ref(others))) << name;
    }
    std::thread waiting([&] { EXPECT_TRUE(verdicts.judge(proving, proof)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    first.join();
    waiting.join();
    EXPECT_TRUE(verdicts.judge(proving, proof));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(others.made, 4);
}

} // namespace
} // namespace vaskel
