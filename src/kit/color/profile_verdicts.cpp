#include "kit/color/profile_verdicts.h"

#include <QCryptographicHash>

namespace vaskel {

ProfileVerdicts::Key::Key(QByteArrayView bytes, bool output)
    : value_(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).append(char(output)))
{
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
