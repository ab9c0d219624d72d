// XFCE's part: nothing to write. Its Desktop Settings browse folders of pictures, and the
// pack's folder is one; the user is told which.
#include "desktop/desktop_writer.h"

namespace fs = std::filesystem;

namespace {

class Writer : public TDesktopWriter {
public:
    TDesktop Desktop() const override { return TDesktop::dkXfce; }
    const char* Key() const override { return "xfce"; }

    TWritten Write(const TBackgroundRegistration& registration, const fs::path&,
                   const std::vector<fs::path>&) override {
        return {{}, registration.Folders.empty() ? fs::path() : registration.Folders.front()};
    }
    void Remove(const fs::path&) override {}
};

}  // namespace

std::unique_ptr<TDesktopWriter> XfceWriter() {
    return std::make_unique<Writer>();
}
