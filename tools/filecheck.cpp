// filecheck.cpp -- one device-and-inode comparison of every output with every other file named.
#include "filecheck.h"

#include <sys/stat.h>

bool checkFileUses(const std::vector<FileUse>& files, std::string& error) {
    struct Identity {
        const FileUse* use;
        dev_t device;
        ino_t inode;
    };
    std::vector<Identity> existing;
    for (const FileUse& use : files) {
        struct stat info;
        if (stat(use.path.c_str(), &info) == 0) existing.push_back(Identity{&use, info.st_dev, info.st_ino});
    }
    for (std::size_t a = 0; a < existing.size(); ++a) {
        for (std::size_t b = a + 1; b < existing.size(); ++b) {
            const Identity& x = existing[a];
            const Identity& y = existing[b];
            if (!x.use->output && !y.use->output) continue;   // reading one file twice is harmless
            if (x.device != y.device || x.inode != y.inode) continue;
            error = y.use->what + " '" + y.use->path + "' is the same file as " + x.use->what + " '" +
                    x.use->path + "'";
            return false;
        }
    }
    return true;
}
