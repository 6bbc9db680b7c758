// What the colour engine made of a profile, remembered while the program runs, within a budget of
// memory. Proving that the engine converts with a profile can cost a thousand times what opening
// it does (the engine inverts every tone curve of an output profile for each rendering intent),
// and the same profile is judged again for every image it tags, every preview shown through it
// and every artwork an export converts to it.
#pragma once

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vaskel {

// Verdicts kept for the exact bytes judged and the use they were judged for, accepted and refused
// alike, within a budget of memory: when keeping a new verdict would take them over it, the least
// recently used are given up, with their bytes, until it fits, and a profile whose verdict was
// given up is proved again when it is judged again. Safe to use from several threads at once.
class ProfileVerdicts {
public:
    // What a verdict is kept under: the bytes judged themselves, so that no other bytes find it,
    // and whether they are judged as an output profile or as a source profile. The key shares the
    // bytes of `bytes`, which must own them (not QByteArray::fromRawData()), rather than copying
    // them; a later change to `bytes` leaves the key as it was. A kept verdict keeps its bytes.
    // Finding a verdict reads a kept profile's bytes only up to their first difference from the
    // ones sought, all of them only when they are the same.
    class Key {
    public:
        Key(QByteArray bytes, bool output);
        bool operator<(const Key& other) const;

    private:
        friend class ProfileVerdicts;
        QByteArray bytes_;
        bool output_;
    };

    // The budget of the program's verdicts: 64 MiB. A run judges a handful of printer profiles,
    // about 1 MiB each as vendors ship them for roll printers, the program's sRGB profile and the
    // sources embedded in its images: a few KiB each for RGB, and a CMYK image may carry a press
    // profile as large as a printer's, mostly the same one across a batch. That is a few MiB, a
    // few tens in a heavy run, which the budget holds with room to spare, so that no verdict of a
    // run is given up and proved again, while it stays small beside the pixels of the artworks a
    // roll holds (one of 216 megapixels takes 618 MiB).
    static constexpr qsizetype programBudget = qsizetype(64) << 20;

    // Verdicts that together count at most `budget` bytes: each counts the bytes its key holds
    // allocated and an allowance for its own bookkeeping. A verdict that would count more than the
    // whole budget by itself is given to its judges and not kept, and no other is given up for it:
    // such a profile, which no printer's comes near under programBudget, is proved at every
    // judgement.
    explicit ProfileVerdicts(qsizetype budget = programBudget);

    // The verdict on `key`: the one kept when it was judged before, which counts as its latest
    // use, otherwise what `proof` returns, which is then kept within the budget. While another
    // thread proves the same key, waits for that verdict instead of proving it again, and is given
    // it even when it is not kept. A proof under way is never given up for the budget. A proof
    // that throws leaves no verdict: the exception reaches its caller, and the next judgement of
    // the key, a waiting one included, proves it.
    bool judge(const Key& key, const std::function<bool()>& proof);

    // The verdicts of the program's profile gate (ColorProcessor::parseICC), within programBudget
    // until it ends.
    static ProfileVerdicts& program();

private:
    // What the judges of one key share: whether its proof ended, and with what verdict (nothing
    // when it threw).
    struct Judgement;
    using Judgements = std::map<Key, std::shared_ptr<Judgement>>;
    using Uses = std::list<Judgements::iterator>;
    struct Judgement {
        bool settled = false;
        std::optional<bool> verdict;
        // Its place in provingNow_ while its proof is under way, in kept_ once its verdict is kept.
        Uses::iterator use;
    };

    // What a kept verdict counts against the budget.
    static qsizetype cost(const Key& key);
    // Ends the proof under way of `judged`, wakes its waiting judges, and keeps the verdict within
    // the budget or forgets the judgement.
    void settle(Judgements::iterator judged, std::optional<bool> verdict);

    const qsizetype budget_;
    std::mutex mutex_;
    std::condition_variable judged_;
    // Kept verdicts and proofs under way: a judge that finds nothing proves the key.
    Judgements judgements_;
    // The kept verdicts, the most recently used first.
    Uses kept_;
    // The proofs under way, each in the place its verdict takes in kept_ when it is settled, made
    // before its proof so that keeping a verdict cannot fail.
    Uses provingNow_;
    // What the verdicts of kept_ count.
    qsizetype keptCost_ = 0;
};

} // namespace vaskel
