// What a machine keeps of the holds and locks it watches, in the user's
// cache folder (tzwin32/liveness.h): a test makes the watching reach its
// span by setting back when each was first seen, as if this machine had
// watched them that much longer.
#ifndef TZ_TESTS_SIGHTINGS_H
#define TZ_TESTS_SIGHTINGS_H

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

// Sets back every sighting kept in `cacheHome` (XDG_CACHE_HOME) by `span`;
// the number set back.
inline int BackdateSightings(const std::filesystem::path& cacheHome, std::chrono::seconds span) {
    int backdated = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(cacheHome / "tazmero/sightings", error)) {
        std::ifstream in(entry.path());
        std::string boot, signature;
        long long first = 0;
        std::getline(in, boot);
        std::getline(in, signature);
        in >> first;
        in.close();
        std::ofstream(entry.path(), std::ios::trunc) << boot << "\n"
                                                     << signature << "\n"
                                                     << first - span.count() * 1000000000LL << "\n";
        ++backdated;
    }
    return backdated;
}

#endif
