// filecheck.cpp -- one file-identity comparison of every output with every other file named.
#include "filecheck.h"

#include "platform/fileid.h"

bool checkFileUses(const std::vector<FileUse>& files, std::string& error) {
    struct Identity {
        const FileUse* use;
        FileIdentity file;
    };
    std::vector<Identity> existing;
    for (const FileUse& use : files) {
        FileIdentity file;
        if (fileIdentity(use.path.c_str(), file)) existing.push_back(Identity{&use, file});
    }
    for (std::size_t a = 0; a < existing.size(); ++a) {
        for (std::size_t b = a + 1; b < existing.size(); ++b) {
            const Identity& x = existing[a];
            const Identity& y = existing[b];
            if (!x.use->output && !y.use->output) continue;   // reading one file twice is harmless
            if (x.file != y.file) continue;
            error = y.use->what + " '" + y.use->path + "' is the same file as " + x.use->what + " '" +
                    x.use->path + "'";
            return false;
        }
    }
    return true;
}
