#include "analysis/RegularFile.h"

#include <sys/stat.h>

namespace QuorvelFiles
{
bool isRegularFile (const juce::File& file)
{
    // stat (not lstat) follows every link to what it finally names.
    struct stat info {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace QuorvelFiles
