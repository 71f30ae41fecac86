#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "i18n/i18n.h"
#include "main/cli.h"
#include "packer/pack.h"

namespace cli {

PackRequest parse_pack(const std::vector<std::string>& args) {
    PackRequest req;
    const std::size_t n = args.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < n;
        if (has_value && a == "--format") {
            bool ok = false;
            req.options.format = packer::format_from_name(args[++i], &ok);
            if (!ok) {
                req.bad_format = args[i];
                return req;
            }
            req.format_given = true;
        } else if (has_value && a == "--strength") {
            req.options.strength = static_cast<std::int32_t>(std::strtol(args[++i].c_str(), nullptr, 10));
        } else if (has_value && a == "--password") {
            req.options.password = args[++i];
        } else if (has_value && a == "--split") {
            const double mb = std::strtod(args[++i].c_str(), nullptr);
            const double bytes = mb * 1000.0 * 1000.0;
            req.options.split_bytes = bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
        } else if (req.target.empty()) {
            req.target = a;
        } else {
            req.inputs.push_back(a);
        }
    }
    if (!req.format_given) req.options.format = format_for_target(req.target);
    return req;
}

packer::Format format_for_target(const std::string& target) {
    packer::Format found = packer::Format::Zip;
    for (const auto& row : packer::kFormats) {
        const std::string_view ext = row.extension;
        if (target.size() > ext.size() &&
            target.compare(target.size() - ext.size(), ext.size(), ext) == 0) {
            found = row.format;
            if (ext != ".tar") break;  // a later, longer match may still replace .tar
        }
    }
    return found;
}

int run_pack(const std::vector<std::string>& args) {
    const PackRequest req = parse_pack(args);
    if (!req.bad_format.empty()) {
        std::fprintf(stderr, "unbekanntes Format: %s\n", req.bad_format.c_str());
        return 2;
    }
    if (req.target.empty() || req.inputs.empty()) {
        print_help();
        return 2;
    }
    const packer::Result r = packer::pack(req.inputs, req.target, req.options, nullptr);
    if (!r.ok) {
        std::fprintf(stderr, "Fehler: %s (%s)\n", i18n::T(r.error.c_str()), r.detail.c_str());
        return 1;
    }
    std::string parts_suffix;
    if (r.parts.size() > 1) parts_suffix = ", " + std::to_string(r.parts.size()) + " Teile";
    std::printf("Pruefsummen: %.2f s\n", r.hash_seconds);
    std::printf("%s: %d Dateien, %llu -> %llu Bytes, %d Kerne%s\nMD5     %s\nSHA-256 %s\n",
                r.path.c_str(), r.entries, static_cast<unsigned long long>(r.bytes_in),
                static_cast<unsigned long long>(r.bytes_out), r.threads, parts_suffix.c_str(),
                r.md5.c_str(), r.sha256.c_str());
    return 0;
}

}  // namespace cli
