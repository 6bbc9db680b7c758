#include "kit/color/profile_verdicts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
// proof is waited for rather than made again beside it. The proof here holds on until every
// judge has been called and a little longer, so that the others arrive while it is under way;
// with the first proof failing, a waiting judge proves in its turn.
TEST(ProfileVerdicts, JudgementsOfOneKeyAtOnceWaitForTheProofUnderWay)
{
    constexpr int judges = 8;
    for (const bool firstThrows : {false, true}) {
        ProfileVerdicts verdicts;
        const ProfileVerdicts::Key key(QByteArray("profile bytes"), true);
        std::atomic<int> called{0};
        std::atomic<int> made{0};
        std::atomic<int> accepted{0};
        const auto proof = [&]() -> bool {
            const int attempt = made.fetch_add(1);
            while (called < judges) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
        EXPECT_EQ(made, firstThrows ? 2 : 1) << firstThrows;
        EXPECT_EQ(accepted, firstThrows ? judges - 1 : judges) << firstThrows;
    }
}

} // namespace
} // namespace vaskel
