// Disk image formats that are recognised by their signatures only to be named in the
// error: MAME's CHD ("MComprHD") and MFI ("MAMEFLOPPYIMAGE", earlier "MESSFLOPPYIMAGE"),
// the HxC floppy emulator's HFE ("HXCPICFE", "HXCHFEV3"), ImageDisk ("IMD ") and TeleDisk
// ("TD" or "td" for its compressed form, then a volume sequence of 0 and a version from
// 10 to 21). They store tracks as encoded or compressed streams, which zkedit does not
// write in place.
#include <cstring>

#include "storage/image/device.h"

namespace pc98::disk {

Probe probe_refused(const ImageFile& file) {
    uint8_t h[16] = {};
    if (!file.read(0, h, sizeof h) && !file.read(0, h, 8)) return {};
    struct Known {
        const char* signature;
        size_t length;
        const char* name;
    };
    static constexpr Known KNOWN[] = {
        {"MComprHD", 8, "a MAME CHD"},
        {"MAMEFLOPPYIMAGE", 15, "a MAME MFI"},
        {"MESSFLOPPYIMAGE", 15, "a MAME MFI"},
        {"HXCPICFE", 8, "an HxC HFE"},
        {"HXCHFEV3", 8, "an HxC HFE"},
        {"IMD ", 4, "an ImageDisk (IMD)"},
    };
    for (const Known& k : KNOWN)
        if (std::memcmp(h, k.signature, k.length) == 0) return {std::nullopt, std::string("is ") + k.name + " " + NOT_READ};
    const bool teledisk = (std::memcmp(h, "TD", 2) == 0 || std::memcmp(h, "td", 2) == 0) && h[2] == 0 && h[4] >= 10 &&
                          h[4] <= 21;
    if (teledisk) return {std::nullopt, std::string("is a TeleDisk (TD0) ") + NOT_READ};
    return {};
}

}  // namespace pc98::disk
