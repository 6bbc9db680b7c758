#include "kit/color/profile_verdicts.h"

#include <utility>

namespace vaskel {

ProfileVerdicts::Key::Key(QByteArray bytes, bool output) : bytes_(std::move(bytes)), output_(output) {}

bool ProfileVerdicts::Key::operator<(const Key& other) const
{
    if (output_ != other.output_) {
        return output_ < other.output_;
    }
    return bytes_ < other.bytes_;
}

bool ProfileVerdicts::judge(const Key& key, const std::function<bool()>& proof)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto [kept, unjudged] = verdicts_.try_emplace(key);
        if (unjudged) {
            break;
        }
        if (kept->second) {
            return *kept->second;
        }
        judged_.wait(lock);
    }
    lock.unlock();
    bool verdict = false;
    try {
        verdict = proof();
    } catch (...) {
        lock.lock();
        verdicts_.erase(key);
        judged_.notify_all();
        throw;
    }
    lock.lock();
    verdicts_[key] = verdict;
    judged_.notify_all();
    return verdict;
}

ProfileVerdicts& ProfileVerdicts::program()
{
    static ProfileVerdicts verdicts;
    return verdicts;
}

} // namespace vaskel
