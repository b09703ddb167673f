// filecheck.cpp -- every output compared with every other file named: by the file's identity (device
// and inode, on Windows volume and file index) where the file exists, and by its resolved name too
// (two outputs naming a file not written yet).
#include "system/filecheck.h"

#include <filesystem>
#include <system_error>

#include "system/fileid.h"
#include "system/outputfile.h"
#include "system/pathtext.h"
#include "system/printable.h"

bool checkFileUses(const std::vector<FileUse>& files, std::string& error) {
    struct Identity {
        const FileUse* use;
        bool exists;
        FileIdentity file;
        std::string resolved;   // the absolute name with links and dot segments resolved as far as it exists
    };
    std::vector<Identity> named;
    for (const FileUse& use : files) {
        if (use.output && reservedOutputName(use.path.c_str())) {
            error = use.what + " '" + printableText(use.path) + "' is a device of Windows (CON, AUX, NUL, COM1, ...), " +
                    "not a file: give another name";
            return false;
        }
        Identity id{&use, false, {}, std::string()};
        id.exists = fileIdentity(use.path.c_str(), id.file);
        std::error_code failed;
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(pathFromText(use.path), failed), failed);
        if (!failed) id.resolved = textFromPath(resolved);
        named.push_back(id);
    }
    for (std::size_t a = 0; a < named.size(); ++a) {
        for (std::size_t b = a + 1; b < named.size(); ++b) {
            const Identity& x = named[a];
            const Identity& y = named[b];
            if (!x.use->output && !y.use->output) continue;   // reading one file twice is harmless
            const bool sameFile = x.exists && y.exists ? x.file == y.file : !x.resolved.empty() && x.resolved == y.resolved;
            if (!sameFile) continue;
            error = y.use->what + " '" + printableText(y.use->path) + "' is the same file as " + x.use->what + " '" +
                    printableText(x.use->path) + "'";
            return false;
        }
    }
    return true;
}
