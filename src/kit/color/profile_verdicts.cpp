#include "kit/color/profile_verdicts.h"

#include <utility>

namespace vaskel {

namespace {

// What a kept verdict takes beside its bytes: its nodes in the map and the list of uses, the
// judgement its judges share and the array's header, each with the allocator's own header.
constexpr qsizetype bookkeeping = 256;

} // namespace

ProfileVerdicts::Key::Key(QByteArray bytes, bool output) : bytes_(std::move(bytes)), output_(output) {}

bool ProfileVerdicts::Key::operator<(const Key& other) const
{
    if (output_ != other.output_) {
        return output_ < other.output_;
    }
    return bytes_ < other.bytes_;
}

ProfileVerdicts::ProfileVerdicts(qsizetype budget) : budget_(budget) {}

bool ProfileVerdicts::judge(const Key& key, const std::function<bool()>& proof)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = judgements_.find(key);
        if (found == judgements_.end()) {
            break;
        }
        if (found->second->settled) {
            kept_.splice(kept_.begin(), kept_, found->second->use);
            return *found->second->verdict;
        }
        // The judgement outlives its place in the map: settled, it may be forgotten before this
        // judge wakes.
        const std::shared_ptr<Judgement> awaited = found->second;
        judged_.wait(lock, [&] { return awaited->settled; });
        if (awaited->verdict) {
            return *awaited->verdict;
        }
    }
    Uses use(1);
    const auto judged = judgements_.emplace(key, std::make_shared<Judgement>()).first;
    use.front() = judged;
    provingNow_.splice(provingNow_.begin(), use);
    judged->second->use = provingNow_.begin();
    lock.unlock();
    bool verdict = false;
    try {
        verdict = proof();
    } catch (...) {
        lock.lock();
        settle(judged, std::nullopt);
        throw;
    }
    lock.lock();
    settle(judged, verdict);
    return verdict;
}

qsizetype ProfileVerdicts::cost(const Key& key)
{
    return key.bytes_.capacity() + bookkeeping;
}

void ProfileVerdicts::settle(Judgements::iterator judged, std::optional<bool> verdict)
{
    Judgement& judgement = *judged->second;
    judgement.settled = true;
    judgement.verdict = verdict;
    judged_.notify_all();
    const qsizetype judgedCost = cost(judged->first);
    if (!verdict || judgedCost > budget_) {
        provingNow_.erase(judgement.use);
        judgements_.erase(judged);
        return;
    }
    kept_.splice(kept_.begin(), provingNow_, judgement.use);
    keptCost_ += judgedCost;
    while (keptCost_ > budget_) {
        const Judgements::iterator oldest = kept_.back();
        keptCost_ -= cost(oldest->first);
        kept_.pop_back();
        judgements_.erase(oldest);
    }
}

ProfileVerdicts& ProfileVerdicts::program()
{
    static ProfileVerdicts verdicts;
    return verdicts;
}

} // namespace vaskel
