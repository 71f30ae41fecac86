#include "packer/pack.h"

namespace packer {

// The writers are not part of this build yet: report that honestly.
Result pack(const std::vector<std::string>&, const std::string& output, const PackOptions&,
            Progress*) {
    Result r;
    r.path = output;
    r.error = "err.format";
    r.detail = "Packen ist in diesem Build noch nicht enthalten";
    return r;
}

}  // namespace packer
