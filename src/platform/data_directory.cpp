/*
 * Finds the console's data directory under Qt's generic writable data location and makes it the
 * working directory, creating it first; any failure is reported on standard error and returned as
 * false.
 */
#include "platform/data_directory.h"

#include <unistd.h>

#include <QStandardPaths>
#include <cstdio>
#include <string>

namespace q58 {

std::filesystem::path UserDataDirectory() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "q58-console";
}

bool EnterDataDirectory(const std::filesystem::path& directory, std::string_view program) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // A creation error and a failed chdir take the same path; create_directories reports no error
    // when the directory already exists.
    if (ec || ::chdir(directory.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot use %s as the data directory\n",
                     std::string(program).c_str(), directory.c_str());
        return false;
    }
    return true;
}

}  // namespace q58
