// Reading and writing settings.dat.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "packer/common/handles.h"
#include "store/logger.h"
#include "store/paths.h"
#include "store/savecrypt.h"
#include "store/settings.h"
#include "store/settings_steps.h"

namespace settings {

namespace {

constexpr std::size_t kMaxFileBytes = 1048576;

// Wipes a plain text before its memory goes back.
void wipe(std::string& text) {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

// Reading needs no folder: one that is missing is not created here.
std::string file() { return paths::config_dir_path() + "/settings.dat"; }

// The whole file, when it can be read and is not larger than kMaxFileBytes.
bool read_file(const std::string& path, std::string* out) {
    out->clear();
    packer::common::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return false;
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0 || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return false;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) break;
        out->append(buf, static_cast<std::size_t>(n));
        if (out->size() > kMaxFileBytes) return false;  // grew while we read
    }
    return true;
}

// True when the file at path is a sealed settings file that opens.
bool unseals(const std::string& path) {
    std::string bytes;
    return read_file(path, &bytes) && savecrypt::decrypt(bytes, nullptr) == 0;
}

}  // namespace

void load(Settings* s) {
    const std::string primary = file();
    for (const std::string& path : {primary, primary + ".bak"}) {
        std::string bytes;
        if (!read_file(path, &bytes)) continue;
        std::string plain;
        const int rc = savecrypt::decrypt(bytes, &plain);
        if (rc == 0) {
            parse(plain, s);
            wipe(plain);
            if (path != primary) logger::warn("settings.dat unlesbar, Sicherung geladen");
            return;
        }
        if (rc == 2) {
            std::rename(path.c_str(), (path + ".manipuliert").c_str());
            logger::warn(path + ": Siegel gebrochen, beiseitegelegt");
        }
    }
}

bool save(const Settings& s) { return save_steps(s, kFolderSynced); }

bool save_steps(const Settings& s, int last_step) {
    std::string plain = serialize(s);
    const std::string sealed = savecrypt::encrypt(plain);
    wipe(plain);
    if (sealed.empty()) return false;
    if (last_step <= kSealed) return false;

    const std::string dir = paths::config_dir();
    const std::string path = dir + "/settings.dat";
    const std::string tmp = path + ".tmp";
    const std::string bak = path + ".bak";

    packer::common::Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.ok()) return false;
    if (last_step <= kTempOpened) return false;

    const ssize_t n = ::write(fd.get(), sealed.data(), sealed.size());
    if (n < 0 || static_cast<std::size_t>(n) != sealed.size() || ::fsync(fd.get()) != 0) {
        fd.close();
        ::unlink(tmp.c_str());
        return false;
    }
    if (last_step <= kTempWritten) return false;

    if (!fd.close()) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (last_step <= kTempClosed) return false;

    // The backup only ever moves on to a good file: a damaged or missing
    // settings.dat (load has just fallen back to the backup) must not push
    // out the last copy that still opens.
    if (unseals(path)) {
        ::unlink(bak.c_str());
        if (last_step <= kBackupDropped) return false;
        ::link(path.c_str(), bak.c_str());
        if (last_step <= kBackupLinked) return false;
    } else if (last_step <= kBackupLinked) {
        return false;
    }

    if (::rename(tmp.c_str(), path.c_str()) != 0) return false;
    if (last_step <= kRenamed) return false;

    packer::common::Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.ok()) ::fsync(folder.get());
    return true;
}

}  // namespace settings
