// The steps of settings::save, so that tests can stop a save after any one
// of them and look at what a crash at that point would leave on disk.
#pragma once

#include "store/settings.h"

namespace settings {

enum SaveStep : int {
    kSealed = 1,       // the text is sealed in memory
    kTempOpened,       // settings.dat.tmp created (empty)
    kTempWritten,      // sealed bytes written and synced
    kTempClosed,
    kBackupDropped,    // the old settings.dat.bak deleted
    kBackupLinked,     // settings.dat hard-linked as settings.dat.bak
    kRenamed,          // settings.dat.tmp renamed to settings.dat
    kFolderSynced,     // the folder entry is on disk: the save is complete
};

// save() that gives up after last_step, leaving everything as it is then.
// True only when all steps ran and the new file is in place.
bool save_steps(const Settings& s, int last_step);

}  // namespace settings
