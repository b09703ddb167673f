// filecheck.cpp -- every output compared with every other file named: by device and inode where the
// file exists, and by its resolved name too (two outputs naming a file not written yet).
#include "filecheck.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/printable.h"

bool checkFileUses(const std::vector<FileUse>& files, std::string& error) {
    struct Identity {
        const FileUse* use;
        bool exists;
        dev_t device;
        ino_t inode;
        std::string resolved;   // the absolute name with links and dot segments resolved as far as it exists
    };
    std::vector<Identity> named;
    for (const FileUse& use : files) {
        struct stat info {};
        Identity id{&use, stat(use.path.c_str(), &info) == 0, info.st_dev, info.st_ino, std::string()};
        std::error_code failed;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(use.path, failed), failed);
        if (!failed) id.resolved = resolved.string();
        named.push_back(id);
    }
    for (std::size_t a = 0; a < named.size(); ++a) {
        for (std::size_t b = a + 1; b < named.size(); ++b) {
            const Identity& x = named[a];
            const Identity& y = named[b];
            if (!x.use->output && !y.use->output) continue;   // reading one file twice is harmless
            const bool sameFile = x.exists && y.exists ? x.device == y.device && x.inode == y.inode
                                                       : !x.resolved.empty() && x.resolved == y.resolved;
            if (!sameFile) continue;
            error = y.use->what + " '" + printableText(y.use->path) + "' is the same file as " + x.use->what + " '" +
                    printableText(x.use->path) + "'";
            return false;
        }
    }
    return true;
}
