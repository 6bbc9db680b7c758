// What the colour engine made of a profile, remembered for the run of the program. Proving that
// the engine converts with a profile can cost a thousand times what opening it does (the engine
// inverts every tone curve of an output profile for each rendering intent), and the same profile
// is judged again for every image it tags, every preview shown through it and every artwork an
// export converts to it.
#pragma once

#include <QByteArray>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace vaskel {

// Verdicts kept for the exact bytes judged and the use they were judged for, accepted and refused
// alike, for as long as the object lives. Safe to use from several threads at once.
class ProfileVerdicts {
public:
    // What a verdict is kept under: the bytes judged themselves, so that no other bytes find it,
    // and whether they are judged as an output profile or as a source profile. The key shares the
    // bytes of `bytes`, which must own them (not QByteArray::fromRawData()), rather than copying
    // them; a later change to `bytes` leaves the key as it was. A kept verdict keeps its bytes, so
    // the verdicts hold the bytes of every profile judged. Finding a verdict reads a kept
    // profile's bytes only up to their first difference from the ones sought, all of them only
    // when they are the same.
    class Key {
    public:
        Key(QByteArray bytes, bool output);
        bool operator<(const Key& other) const;

    private:
        QByteArray bytes_;
        bool output_;
    };

    // The verdict on `key`: the one kept when it was judged before, otherwise what `proof`
    // returns, which is then kept. While another thread proves the same key, waits for that
    // verdict instead of proving it again. A proof that throws leaves no verdict: the exception
    // reaches its caller, and the next judgement of the key, a waiting one included, proves it.
    bool judge(const Key& key, const std::function<bool()>& proof);

    // The verdicts of the program's profile gate (ColorProcessor::parseICC), kept until it ends.
    static ProfileVerdicts& program();

private:
    std::mutex mutex_;
    std::condition_variable judged_;
    // Nothing while a proof is under way.
    std::map<Key, std::optional<bool>> verdicts_;
};

} // namespace vaskel
