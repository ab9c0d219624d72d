#include "util/common_func.h"
#include "util/path_delimiter.h"

std::u16string ExtractFileName(const std::u16string& Path) {
    for (size_t i = Path.size(); i > 0; --i) {
        if (IsPathDelimiter(Path[i - 1])) return Path.substr(i);
    }
    return Path;
}

std::u16string ExtractBaseName(const std::u16string& Path) {
    const std::u16string name = ExtractFileName(Path);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}
