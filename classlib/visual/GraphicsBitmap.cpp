// TBitmap: DIB sections, pixel format conversion and the BMP file format.
#include "Graphics.h"
#include "classlib/runtime/Streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// Caps far above any real picture, so that arithmetic on sizes cannot overflow and a header cannot
// make the program ask for gigabytes.
constexpr int MaxDimension = 32767;
// The two caps work together: a 32-bit picture of 32767 x 32767 has 131068-byte rows and about
// 4.29e9 bytes in all, far over 512 MiB, so it is refused before anything is allocated. Keeping
// width and height under 32767 also keeps every stride-times-height product well inside long long.
constexpr long long MaxImageBytes = 512ll * 1024 * 1024;

// Bits each pixel takes in memory; 15-bit pixels occupy 16 bits. Any other format, such as
// pfDevice or pfCustom, gives 0, which callers read as "no memory layout of its own".
int BitsOf(TPixelFormat f) {
    switch (f) {
        case pf1bit: return 1;
        case pf4bit: return 4;
        case pf8bit: return 8;
        case pf15bit:
        case pf16bit: return 16;
        case pf24bit: return 24;
        case pf32bit: return 32;
        default: return 0;
    }
}

// Rows are padded to a multiple of 4 bytes. Example: width 5 at 24 bits gives (120 + 31) / 32 * 4
// = 16 bytes, 15 of pixels and 1 of padding; width 3 at 1 bit gives 4 bytes. The long long keeps
// width * bits from overflowing.
long long StrideOf(long long width, int bits) { return ((width * bits + 31) / 32) * 4; }

// RGBQUAD keeps blue first, so the arguments are reordered here and the reserved byte is set to
// zero.
RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

// The tables a new bitmap of 1, 4 or 8 bits gets: black and white; the 16 standard colours;
// those 16, a 6 x 6 x 6 colour cube and a grey ramp.
std::vector<RGBQUAD> DefaultColors(TPixelFormat f) {
    // pf1bit gets 2 entries and pf4bit 16; every other format falls through to the full 16 + 216 +
    // 24 = 256 entries.
    std::vector<RGBQUAD> c;
    if (f == pf1bit)
        return {Quad(0, 0, 0), Quad(255, 255, 255)};
    // A TColor holds red in its low byte and blue in bits 16 to 23, so v & 0xFF is the red part.
    static const TColor vga[16] = {clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple,  clTeal, clSilver,
                                   clGray,  clRed,    clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite};
    for (TColor v : vga)
        c.push_back(Quad(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
    if (f == pf4bit)
        return c;
    // Steps of 51 give the six levels 0, 51, 102, 153, 204 and 255, so the cube's corners are pure
    // colours.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                c.push_back(Quad(static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)));
    // Greys run 8, 18 ... 238, which brings the table to exactly 256 entries.
    for (int i = 0; i < 24; ++i) {
        auto v = static_cast<uint8_t>(8 + i * 10);
        c.push_back(Quad(v, v, v));
    }
    return c;
}

// Alpha is always 0 in a colour taken from a table.
uint32_t QuadToPixel(const RGBQUAD& q) {
    return static_cast<uint32_t>(q.rgbBlue) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
           (static_cast<uint32_t>(q.rgbRed) << 16);
}

// Pixels in memory order B, G, R, A packed as 0xAARRGGBB.
void ReadRow(const uint8_t* row, TPixelFormat f, int width, const std::vector<RGBQUAD>& colors, uint32_t* out) {
    // An index past the end of the table decodes as black instead of reading outside the vector.
    auto color = [&](unsigned index) -> uint32_t { return index < colors.size() ? QuadToPixel(colors[index]) : 0; };
    for (int x = 0; x < width; ++x) {
        switch (f) {
            // The leftmost pixel sits in the high bit. Example: x = 10 reads byte 1, bit 7 - 2 =
            // 5.
            case pf1bit: out[x] = color((row[x >> 3] >> (7 - (x & 7))) & 1); break;
            // Even x takes the high nibble and odd x the low one.
            case pf4bit: out[x] = color((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4); break;
            case pf8bit: out[x] = color(row[x]); break;
            case pf15bit:
            case pf16bit: {
                // Two bytes, little-endian.
                unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                unsigned r, g, b;
                if (f == pf15bit) {
                    r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    // Five bits widen to eight by repeating the top bits below them, so 31 becomes
                    // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
                    r = (r << 3) | (r >> 2), g = (g << 3) | (g >> 2), b = (b << 3) | (b >> 2);
                } else {
                    r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                    // In 5-6-5 pixels green has six bits, so 63 becomes 252 | 3 = 255.
                    r = (r << 3) | (r >> 2), g = (g << 2) | (g >> 4), b = (b << 3) | (b >> 2);
                }
                out[x] = b | (g << 8) | (r << 16);
                break;
            }
            // 24-bit pixels come out with alpha 0.
            case pf24bit: out[x] = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16); break;
            // All four bytes are copied, the fourth included, so on a little-endian machine B, G,
            // R, A land as 0xAARRGGBB.
            case pf32bit: std::memcpy(&out[x], row + 4 * x, 4); break;
            default: out[x] = 0; break;
        }
    }
}

// Finds the nearest colour of a table, remembering answers because pictures repeat their colours.
class NearestColor {
public:
    // Only a reference to the table is kept, so the vector must outlive this object and stay
    // unchanged while it is used; WritePixels passes the image's own table.
    explicit NearestColor(const std::vector<RGBQUAD>& colors) : FColors(colors) {}
    uint8_t operator()(uint32_t pixel) {
        // Alpha is dropped, so pixels that differ only in alpha share a cache entry and an answer.
        pixel &= 0xFFFFFF;
        auto it = FCache.find(pixel);
        if (it != FCache.end())
            return it->second;
        int b = pixel & 0xFF, g = (pixel >> 8) & 0xFF, r = (pixel >> 16) & 0xFF;
        int best = 0;
        // Squared differences are weighted 3, 4 and 2 for red, green and blue. Example: for (200,
        // 0, 0) the entry (255, 0, 0) scores 55 * 55 * 3 = 9075 and (128, 0, 0) scores 72 * 72 * 3
        // = 15552, so pure red wins.
        long bestDistance = std::numeric_limits<long>::max();
        for (size_t i = 0; i < FColors.size(); ++i) {
            long db = b - FColors[i].rgbBlue, dg = g - FColors[i].rgbGreen, dr = r - FColors[i].rgbRed;
            long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            // The strict comparison keeps the lowest index when two entries tie.
            if (d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
                // A distance of 0 cannot be beaten, so the search stops there.
                if (d == 0)
                    break;
            }
        }
        // The index is stored as one byte; tables used here hold at most 256 entries. With an
        // empty table the answer is 0.
        return FCache[pixel] = static_cast<uint8_t>(best);
    }

private:
    const std::vector<RGBQUAD>& FColors;
    // The cache grows by at most one entry for each distinct 24-bit colour met.
    std::unordered_map<uint32_t, uint8_t> FCache;
};

void WriteRow(uint8_t* row, TPixelFormat f, int width, NearestColor* nearest, const uint32_t* in) {
    // Packed formats OR their bits into place, so their row, padding included, must start at zero.
    // Other formats overwrite each pixel byte and leave the padding bytes as they are.
    if (f == pf1bit || f == pf4bit)
        std::memset(row, 0, static_cast<size_t>(StrideOf(width, BitsOf(f))));
    for (int x = 0; x < width; ++x) {
        uint32_t p = in[x];
        unsigned b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        switch (f) {
            // The mask keeps the index inside the pixel's bit width, so a 2-entry table yields 0
            // or 1.
            case pf1bit: row[x >> 3] |= static_cast<uint8_t>(((*nearest)(p) & 1) << (7 - (x & 7))); break;
            case pf4bit: row[x >> 1] |= static_cast<uint8_t>(((*nearest)(p) & 15) << ((x & 1) ? 0 : 4)); break;
            case pf8bit: row[x] = (*nearest)(p); break;
            case pf15bit: {
                // Each channel loses its low three bits (255 becomes 31), and the top bit of the
                // 16-bit word stays clear.
                unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
                row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case pf16bit: {
                // 5-6-5 layout: green keeps six bits, red and blue keep five.
                unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
                row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
                break;
            }
            case pf24bit:
                row[3 * x] = static_cast<uint8_t>(b), row[3 * x + 1] = static_cast<uint8_t>(g),
                row[3 * x + 2] = static_cast<uint8_t>(r);
                break;
            // The input's top byte is written as the fourth, alpha, byte.
            case pf32bit: std::memcpy(row + 4 * x, &p, 4); break;
            default: break;
        }
    }
}

// Each layout check ends here with its reason. The attribute lets callers go on after a failed
// test without an else branch.
[[noreturn]] void BadBitmap(const std::string& why) { throw EInvalidGraphic("Bitmap image is not valid: " + why); }

// Little-endian readers; every caller has already checked that the bytes lie inside the data.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Writes low byte first, the order the BMP fields use.
void Put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// 'BM' (2) + file size (4) + two reserved words (4) + pixel offset (4) = 14; the pixel offset
// therefore sits at byte 10.
constexpr size_t FileHeaderSize = 14;

// What a BMP header says, after every field was checked against the data that follows it.
struct DIBLayout {
    // Height is always positive after parsing; the row order is kept in TopDown.
    int Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0;
    bool Core = false;  // 12-byte header: 3-byte colour entries
    uint32_t Compression = BI_RGB;
    uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    // Table entries to read. It is forced to 0 for files of more than 8 bits once the table has
    // been checked.
    size_t ColorCount = 0;
    size_t ColorOffset = 0;  // within the data
    // Where the pixels start: the file header's offset, or for a packed DIB the end of the colour
    // table.
    size_t BitsOffset = 0;
    // Stride * Height bytes; LoadDIB and LoadFromStream check that this much data is really there.
    size_t ImageSize = 0;
    long long Stride = 0;
};

// Trailing zeros are shifted out; what remains must be a run of ones, that is 2^k - 1, for which m
// & (m + 1) is 0. Example: 0x07E0 becomes 0x3F and 0x3F & 0x40 = 0, so it is accepted; 0xA0
// becomes 5 and 5 & 6 = 4, so it is refused.
bool ContiguousMask(uint32_t m) {
    if (!m)
        return false;
    while (!(m & 1))
        m >>= 1;
    return (m & (m + 1)) == 0;
}

// Reads the headers at the start of data. With fileHeader false the data is a packed DIB (as in a
// resource) and the pixels follow the colour table.
DIBLayout ReadLayout(const uint8_t* data, size_t size, bool fileHeader) {
    DIBLayout l;
    size_t base = 0;
    uint32_t offBits = 0;
    if (fileHeader) {
        // Enough bytes for the file header plus the 4-byte header size that follows it.
        if (size < FileHeaderSize + 4)
            BadBitmap("the file is too short");
        if (data[0] != 'B' || data[1] != 'M')
            BadBitmap("it does not start with \"BM\"");
        // The pixel data offset from the file header.
        offBits = U32(data + 10);
        base = FileHeaderSize;
    } else if (size < 4) {
        BadBitmap("the header is cut short");
    }
    uint32_t headerSize = U32(data + base);
    // 12 is the short core header; every other accepted size has the 40-byte layout first, and
    // sizes from 52 up also carry the masks at offsets 40 to 51.
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
        BadBitmap("unknown header size " + IntToStr(headerSize));
    // After this check, every header field read below lies inside the data.
    if (base + headerSize > size)
        BadBitmap("the header is cut short");
    const uint8_t* h = data + base;
    long long width, height;
    unsigned planes;
    // The core header has 16-bit unsigned sizes and no compression or count fields, so Compression
    // stays BI_RGB and ColorCount stays 0.
    if (headerSize == 12) {
        l.Core = true;
        width = U16(h + 4);
        height = U16(h + 6);
        planes = U16(h + 8);
        l.Bits = U16(h + 10);
    } else {
        // Signed 32-bit values; a negative height marks a top-down image.
        width = static_cast<int32_t>(U32(h + 4));
        height = static_cast<int32_t>(U32(h + 8));
        planes = U16(h + 12);
        l.Bits = U16(h + 14);
        l.Compression = U32(h + 16);
        // The number of colours used, at offset 32; 0 means a full table.
        l.ColorCount = U32(h + 32);
    }
    if (planes != 1)
        BadBitmap("planes must be 1, not " + IntToStr(planes));
    if (l.Bits != 1 && l.Bits != 4 && l.Bits != 8 && l.Bits != 16 && l.Bits != 24 && l.Bits != 32)
        BadBitmap(IntToStr(l.Bits) + " bits per pixel are not supported");
    if (height < 0) {
        l.TopDown = true;
        // Negating in long long cannot overflow, not even for the smallest int32 value.
        height = -height;
    }
    // Example: a height of -600 has become 600 with TopDown set, and passes; a width of 0 or 40000
    // is refused.
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
        BadBitmap("the size " + IntToStr(width) + " x " + IntToStr(height) + " is out of range");
    l.Width = static_cast<int>(width);
    l.Height = static_cast<int>(height);

    size_t tableStart = base + headerSize;
    // Bit-field masks follow a 40-byte header but lie inside any larger one.
    if (l.Compression == BI_BITFIELDS) {
        if (l.Bits != 16 && l.Bits != 32)
            BadBitmap("bit fields need 16 or 32 bits per pixel");
        const uint8_t* m;
        // With a 40-byte header the three masks come first, so the colour table starts 12 bytes
        // later.
        if (headerSize == 40) {
            if (tableStart + 12 > size)
                BadBitmap("the colour masks are cut short");
            m = data + tableStart;
            tableStart += 12;
        } else {
            // From 52 bytes up, the masks are part of the header, which has already been checked
            // to fit.
            m = h + 40;
        }
        for (int i = 0; i < 3; ++i)
            l.Masks[i] = U32(m + 4 * i);
        // Only headers of 56 bytes or more carry an alpha mask.
        if (headerSize >= 56)
            l.Masks[3] = U32(h + 52);
        uint32_t all = 0;
        for (int i = 0; i < 4; ++i) {
            // Red, green and blue must each be non-empty and contiguous; alpha may be 0, meaning
            // no alpha.
            if ((i < 3 || l.Masks[i]) && !ContiguousMask(l.Masks[i]))
                BadBitmap("a colour mask is empty or not contiguous");
            // Each mask is tested against the union of those before it.
            if (all & l.Masks[i])
                BadBitmap("colour masks overlap");
            all |= l.Masks[i];
        }
        // In 16-bit pixels every mask must lie in the low 16 bits.
        if (l.Bits == 16 && (all >> 16))
            BadBitmap("a colour mask lies outside 16 bits");
    } else if (l.Compression != BI_RGB) {
        BadBitmap("compression " + IntToStr(l.Compression) + " is not supported");
    } else if (l.Bits == 16) {
        // Plain 16-bit RGB is 5-5-5, so LoadDIB can match these masks to pf15bit.
        l.Masks[0] = 0x7C00, l.Masks[1] = 0x03E0, l.Masks[2] = 0x001F;
    }

    // Core tables use 3-byte entries, all others 4.
    size_t entrySize = l.Core ? 3 : 4;
    if (l.Bits <= 8) {
        size_t max = size_t(1) << l.Bits;
        // A count of 0, or any core header, means a full table. Example: 8 bits with count 0 means
        // 256 entries, or 1024 bytes.
        if (l.ColorCount == 0 || l.Core)
            l.ColorCount = max;
        if (l.ColorCount > max)
            BadBitmap("the colour table has " + IntToStr(l.ColorCount) + " entries, more than " + IntToStr(max));
    } else if (l.ColorCount > 256) {
        // Files of more than 8 bits may carry up to 256 entries, which are only skipped over.
        BadBitmap("the optional colour table has " + IntToStr(l.ColorCount) + " entries");
    }
    l.ColorOffset = tableStart;
    // ColorCount is at most 256 here, so this cannot overflow.
    size_t tableEnd = tableStart + l.ColorCount * entrySize;
    if (tableEnd > size)
        BadBitmap("the colour table is cut short");
    if (l.Bits > 8)
        l.ColorCount = 0;  // an optional table of a true-colour file is a display hint only

    l.BitsOffset = fileHeader ? offBits : tableEnd;
    // Only a lower bound: whether the pixels fit inside the data is left to LoadDIB and
    // LoadFromStream.
    if (l.BitsOffset < tableEnd)
        BadBitmap("the pixel data would start inside the headers");
    // Example: 100 pixels at 24 bits give 300-byte rows, so 100 rows need 30000 bytes.
    l.Stride = StrideOf(l.Width, l.Bits);
    long long image = l.Stride * l.Height;
    // The stride is at most 131068 bytes and the height at most 32767, so the product fits long
    // long.
    if (image > MaxImageBytes)
        BadBitmap("the image is too large");
    l.ImageSize = static_cast<size_t>(image);
    return l;
}

// Where a mask's lowest bit lies and how many bits it spans.
struct BitfieldChannel {
    int Shift = 0;
    int Width = 0;
};

// Example: 0x07E0 gives Shift 5 and Width 6; a zero mask gives 0 and 0.
BitfieldChannel ChannelOf(uint32_t mask) {
    BitfieldChannel c;
    if (!mask)
        return c;
    while (!(mask & 1)) {
        mask >>= 1;
        ++c.Shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.Width;
    }
    return c;
}

// A channel with no mask, such as a missing alpha, reads as 0.
uint8_t Expand(uint32_t value, const BitfieldChannel& c) {
    if (c.Width == 0)
        return 0;
    uint32_t v = (value >> c.Shift) & ((1u << c.Width) - 1);
    // Wider channels keep their top 8 bits, so a 10-bit 1023 becomes 255.
    if (c.Width >= 8)
        return static_cast<uint8_t>(v >> (c.Width - 8));
    // Repeat the bits so that the largest value becomes 255.
    uint32_t out = 0;
    // Example: a 5-bit 31 is repeated twice into 1023 and shifted right by (12 / 5) * 5 - 8 = 2,
    // giving 255. A 3-bit 5 (101) is repeated three times into 365 and shifted by 1, giving 182
    // (10110110).
    for (int got = 0; got < 8; got += c.Width)
        out = (out << c.Width) | v;
    return static_cast<uint8_t>(out >> ((8 + c.Width - 1) / c.Width * c.Width - 8));
}

}  // namespace

// --- image ---

struct TBitmap::Image {
    // Owned here and deleted by the destructor unless it is handed off through Adopt or a move.
    HBITMAP Handle = nullptr;
    // Points into the DIB section owned by Handle, so it is valid only while Handle lives; it
    // stays null for a DDB.
    uint8_t* Bits = nullptr;
    int Stride = 0;
    bool TopDown = false;
    int Width = 0, Height = 0;
    TPixelFormat Format = pfDevice;
    TBitmapHandleType Type = bmDDB;
    std::vector<RGBQUAD> Colors;

    Image() = default;
    // Goes through operator=, which swaps the handle, so o is left with the null handle of a fresh
    // Image and deletes nothing.
    Image(Image&& o) noexcept { *this = std::move(o); }
    // The handle and table are swapped, not copied. If *this already owned a handle, o now holds
    // it and deletes it when destroyed.
    Image& operator=(Image&& o) noexcept {
        std::swap(Handle, o.Handle);
        Bits = o.Bits, Stride = o.Stride, TopDown = o.TopDown, Width = o.Width, Height = o.Height;
        Format = o.Format, Type = o.Type;
        Colors.swap(o.Colors);
        return *this;
    }
    ~Image() {
        if (Handle)
            DeleteObject(Handle);
    }
    // y counts from the picture's top. A bottom-up image stores the top row last: with Height 10,
    // y 0 is memory row 9.
    uint8_t* Row(int y) const { return Bits + static_cast<ptrdiff_t>(TopDown ? y : Height - 1 - y) * Stride; }
};

// The bitmap's canvas: a memory DC with the bitmap selected, made when drawing starts.
class TBitmapCanvas : public TCanvas {
public:
    // The bitmap owns this canvas and destroys it first in its own destructor, so FBitmap does not
    // dangle while the canvas exists.
    explicit TBitmapCanvas(TBitmap* bitmap) : FBitmap(bitmap) {}
    ~TBitmapCanvas() override { FreeContext(); }

    // Also called before anything reads, replaces or deletes the bitmap's handle, since GDI lets a
    // bitmap be selected into only one memory DC at a time.
    void FreeContext() {
        if (!FDC)
            return;
        HDC dc = FDC;
        // The canvas forgets the DC before it is deleted, so nothing draws through a dead handle.
        SetHandle(nullptr);
        if (FOldBitmap)
            SelectObject(dc, FOldBitmap);
        DeleteDC(dc);
        FDC = nullptr;
        FOldBitmap = nullptr;
    }

protected:
    // With no bitmap handle, the DC keeps its default bitmap and nothing needs restoring later.
    void CreateHandle() override {
        HDC dc = CreateCompatibleDC(nullptr);
        if (!dc)
            RaiseLastOSError("CreateCompatibleDC");
        // The previous bitmap is saved so that FreeContext can select it back.
        FOldBitmap = FBitmap->FHandle ? SelectObject(dc, FBitmap->FHandle) : nullptr;
        FDC = dc;
        SetHandle(dc);
    }

private:
    TBitmap* FBitmap;
    HDC FDC = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};

TBitmap::TBitmap() = default;

// The canvas goes first so its DC lets go of the bitmap before FreeImage deletes it.
TBitmap::~TBitmap() {
    FCanvas.reset();
    FreeImage();
}

void TBitmap::FreeContext() {
    if (FCanvas)
        FCanvas->FreeContext();
}

// Only GDI objects and the memory view are released; FWidth, FHeight, FPixelFormat, FHandleType
// and FColors stay, and callers reset them where needed.
void TBitmap::FreeImage() {
    FreeContext();
    if (FHandle)
        DeleteObject(FHandle);
    if (FPalette)
        DeleteObject(FPalette);
    FHandle = nullptr;
    FPalette = nullptr;
    FBits = nullptr;
    FStride = 0;
    FTopDown = false;
}

// The handle is cleared in image so its destructor does not delete what the bitmap now owns.
void TBitmap::Adopt(Image&& image) {
    FreeImage();
    FHandle = image.Handle;
    image.Handle = nullptr;
    FBits = image.Bits;
    FStride = image.Stride;
    FTopDown = image.TopDown;
    FWidth = image.Width;
    FHeight = image.Height;
    FPixelFormat = image.Format;
    FHandleType = image.Type;
    FColors = std::move(image.Colors);
}

// Without a screen DC, 32 bits is assumed; depths other than 1, 4, 8, 16 and 24 map to pf32bit.
TPixelFormat TBitmap::DeviceFormat() const {
    HDC dc = GetDC(nullptr);
    int bits = dc ? GetDeviceCaps(dc, BITSPIXEL) : 32;
    if (dc)
        ReleaseDC(nullptr, dc);
    switch (bits) {
        case 1: return pf1bit;
        case 4: return pf4bit;
        case 8: return pf8bit;
        case 16: return pf16bit;
        case 24: return pf24bit;
        default: return pf32bit;
    }
}

// The new image is not adopted here. If this throws, the partly built img deletes its own handle
// and the current image is untouched.
TBitmap::Image TBitmap::MakeImage(int width, int height, TPixelFormat format,
                                  const std::vector<RGBQUAD>& colors) const {
    Image img;
    img.Width = width;
    img.Height = height;
    img.Format = format;
    std::string size = IntToStr(width) + " x " + IntToStr(height);
    // Checked before any GDI call.
    if (width > MaxDimension || height > MaxDimension)
        throw EOutOfResources("A bitmap of " + size + " pixels is too large");
    // A screen-compatible DDB has no pixel memory; its pixels are read and written only through
    // GDI.
    if (format == pfDevice) {
        img.Type = bmDDB;
        HDC dc = GetDC(nullptr);
        img.Handle = CreateCompatibleBitmap(dc, width, height);
        ReleaseDC(nullptr, dc);
        if (!img.Handle)
            throw EOutOfResources("Out of system resources: cannot make a bitmap of " + size + " pixels");
        return img;
    }
    int bits = BitsOf(format);
    // pfCustom, or any format without a memory layout, cannot be made.
    if (!bits)
        throw EInvalidGraphic("Cannot make a bitmap of a custom pixel format");
    long long stride = StrideOf(width, bits);
    if (stride * height > MaxImageBytes)
        throw EOutOfResources("A bitmap of " + size + " pixels is too large");
    img.Type = bmDIB;
    img.Stride = static_cast<int>(stride);
    // The table is padded with black or cut to exactly 2^bits entries. Example: three colours for
    // pf4bit become 16, the last 13 black.
    if (bits <= 8) {
        img.Colors = colors.empty() ? DefaultColors(format) : colors;
        img.Colors.resize(size_t(1) << bits, RGBQUAD{0, 0, 0, 0});
    }
    // Room for the header plus either 256 table entries or the three masks.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    bih->biSize = sizeof(BITMAPINFOHEADER);
    bih->biWidth = width;
    // A positive height makes a bottom-up section, matching TopDown left false.
    bih->biHeight = height;
    bih->biPlanes = 1;
    bih->biBitCount = static_cast<WORD>(bits);
    bih->biCompression = BI_RGB;
    // pf16bit needs explicit 5-6-5 masks, while pf15bit stays plain 16-bit RGB, which is 5-5-5.
    if (format == pf16bit) {
        bih->biCompression = BI_BITFIELDS;
        uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
    } else if (bits <= 8) {
        bih->biClrUsed = static_cast<DWORD>(img.Colors.size());
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), img.Colors.data(), img.Colors.size() * sizeof(RGBQUAD));
    }
    void* pixels = nullptr;
    img.Handle = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels,
                                  nullptr, 0);
    if (!img.Handle || !pixels)
        throw EOutOfResources("Out of system resources: cannot make a bitmap of " + size + " pixels");
    img.Bits = static_cast<uint8_t*>(pixels);
    return img;
}

namespace {

// A header for 32-bit pixels, top row first, as GetDIBits and SetDIBits exchange them.
BITMAPINFO TopDown32(int w, int h) {
    // With 32 bits a pixel there is no row padding, so row y starts at index y * w.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height asks for the top row first.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    return bi;
}

// Every pixel of a bitmap as 0xAARRGGBB, top row first.
std::vector<uint32_t> ReadPixels(HBITMAP handle, const uint8_t* bits, int stride, bool topDown, int w, int h,
                                 TPixelFormat f, const std::vector<RGBQUAD>& colors) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    if (bits) {
        // Pending GDI drawing must land in the section memory before it is read directly.
        GdiFlush();
        for (int y = 0; y < h; ++y)
            ReadRow(bits + static_cast<ptrdiff_t>(topDown ? y : h - 1 - y) * stride, f, w, colors,
                    out.data() + static_cast<size_t>(y) * w);
        return out;
    }
    // A DDB has no memory view, so GDI converts it to 32-bit pixels.
    BITMAPINFO bi = TopDown32(w, h);
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, handle, 0, static_cast<UINT>(h), out.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // Fewer lines than asked count as a failure.
    if (lines != h)
        RaiseLastOSError("GetDIBits");
    return out;
}

// Whether the first row in memory is the picture's top row. The header that GetObject returns does not
// say so reliably (it may report the height as positive either way), so ask GDI: change the first
// byte in memory, read the bottom row (scan 0 of a bottom-up copy) back through GetDIBits in the
// bitmap's own format, and see whether the change shows there.
bool IsTopDown(HBITMAP handle, const DIBSECTION& ds) {
    // A negative height in the section's own header settles the question.
    if (ds.dsBmih.biHeight < 0)
        return true;
    // With one row, the order cannot matter.
    if (ds.dsBm.bmHeight < 2)
        return false;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } bi{};
    bi.h = ds.dsBmih;
    // A positive height asks GetDIBits for a bottom-up copy, whose scan 0 is the picture's bottom
    // row.
    bi.h.biHeight = ds.dsBm.bmHeight;
    bi.h.biSizeImage = 0;
    // For bit fields the masks go straight after the header, where the table would be.
    if (bi.h.biCompression == BI_BITFIELDS)
        std::memcpy(bi.colors, ds.dsBitfields, sizeof ds.dsBitfields);
    // Large enough for the single scan requested, with room to spare.
    std::vector<uint8_t> bottom(static_cast<size_t>(ds.dsBm.bmWidthBytes) * 2 + 16);
    auto* first = static_cast<uint8_t*>(ds.dsBm.bmBits);
    GdiFlush();
    // Flipping all eight bits guarantees the byte differs whatever its value.
    uint8_t saved = *first;
    *first = static_cast<uint8_t>(saved ^ 0xFF);
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, handle, 0, 1, bottom.data(), reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // If scan 0 does not show the changed byte, the first memory row is not the bottom row, so the
    // image is top-down. A failed read counts as bottom-up, and the byte is restored either way.
    bool topDown = lines == 1 && bottom[0] != *first;
    *first = saved;
    return topDown;
}

}  // namespace

// False switches to the device format only when the bitmap is monochrome now; otherwise nothing
// changes.
void TBitmap::SetMonochrome(bool Value) {
    if (Value)
        SetPixelFormat(pf1bit);
    else if (Monochrome())
        SetPixelFormat(pfDevice);
}

// A DDB reports pfDevice whatever FPixelFormat still holds.
TPixelFormat TBitmap::PixelFormat() const { return FHandleType == bmDDB ? pfDevice : FPixelFormat; }

// An empty bitmap only records the format and handle type; no image is made.
void TBitmap::ConvertTo(TPixelFormat format) {
    if (Empty()) {
        FreeImage();
        FPixelFormat = format;
        FHandleType = format == pfDevice ? bmDDB : bmDIB;
        return;
    }
    // Conversion goes through 32-bit pixels; palette targets map each pixel to its nearest table
    // colour.
    std::vector<uint32_t> pixels = Pixels32();
    std::vector<RGBQUAD> colors;
    int bits = BitsOf(format);
    // Example: a 16-colour table converted to pf8bit keeps those 16 as its first entries, padded
    // with black; a 256-entry table going to pf4bit does not fit, so the defaults are used.
    if (bits && bits <= 8 && !FColors.empty() && FColors.size() <= (size_t(1) << bits))
        colors = FColors;  // a smaller table fits and keeps every colour
    // If MakeImage throws, the current image is kept.
    Image img = MakeImage(FWidth, FHeight, format, colors);
    WritePixels(img, pixels);
    Adopt(std::move(img));
}

// One NearestColor serves every row, so its cache carries over between rows.
void TBitmap::WritePixels(Image& img, const std::vector<uint32_t>& pixels) {
    if (img.Type == bmDIB) {
        NearestColor nearest(img.Colors);
        for (int y = 0; y < img.Height; ++y)
            WriteRow(img.Row(y), img.Format, img.Width, &nearest, pixels.data() + static_cast<size_t>(y) * img.Width);
        return;
    }
    // A DDB takes the top-down 32-bit rows through SetDIBits, and GDI converts them.
    BITMAPINFO bi = TopDown32(img.Width, img.Height);
    HDC dc = GetDC(nullptr);
    int lines = SetDIBits(dc, img.Handle, 0, static_cast<UINT>(img.Height), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lines != img.Height)
        RaiseLastOSError("SetDIBits");
}

// The canvas DC is released first, since GetDIBits needs the bitmap to be out of any DC.
std::vector<uint32_t> TBitmap::Pixels32() {
    FreeContext();
    return ReadPixels(FHandle, FBits, FStride, FTopDown, FWidth, FHeight, FPixelFormat, FColors);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == pfCustom)
        throw EInvalidGraphic("A bitmap cannot be given a custom pixel format");
    // An empty bitmap always goes through ConvertTo, so the handle type follows the new format.
    if (Value == PixelFormat() && !Empty())
        return;
    ConvertTo(Value);
    Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
    if (Value == FHandleType)
        return;
    // A DIB made from a DDB takes the screen's depth.
    ConvertTo(Value == bmDDB ? pfDevice : DeviceFormat());
    Changed();
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    // Negative sizes count as 0.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    TPixelFormat format = PixelFormat();
    // A zero side frees the image but still records the new size.
    if (AWidth == 0 || AHeight == 0) {
        FreeImage();
        FWidth = AWidth;
        FHeight = AHeight;
        Changed();
        return;
    }
    const int bits = BitsOf(format);
    // Fast path: a DIB of 15 bits or more that is empty or already holds memory in that same
    // format.
    if (FHandleType == bmDIB && bits >= 16 && (Empty() || (FBits && FPixelFormat == format))) {
        // Pixels of 15 bits and more are made straight in their own format: the new area white, the kept part
        // copied row by row. A work bitmap of a screen's size is made on a paint's path, where a round trip of
        // every pixel through 32 bits costs more than the painting.
        Image img = MakeImage(AWidth, AHeight, format, FColors);
        // A whole number of bytes each pixel, 2, 3 or 4, so whole pixels can be copied.
        const int pixelBytes = bits / 8;
        const size_t rowBytes = static_cast<size_t>(AWidth) * pixelBytes;
        // White as the 32-bit round trip writes it: 0x00FFFFFF, the top byte clear; five bits a channel leave
        // the top bit of a 15-bit pixel clear.
        const uint8_t white[4] = {0xFF, static_cast<uint8_t>(format == pf15bit ? 0x7F : 0xFF), 0xFF, 0x00};
        uint8_t* first = img.Row(0);
        // The top row is filled by doubling. Example: 5 pixels of 3 bytes copy 3, then 6, then the
        // last 3 bytes, filling the 15-byte row.
        std::memcpy(first, white, pixelBytes);
        for (size_t done = pixelBytes; done < rowBytes; done *= 2)
            std::memcpy(first + done, first, std::min(done, rowBytes - done));
        int keptRows = 0;
        size_t keptBytes = 0;
        if (!Empty()) {
            // The canvas DC is released and GDI flushed before the old pixels are read directly.
            FreeContext();
            GdiFlush();
            keptRows = std::min(AHeight, FHeight);
            keptBytes = static_cast<size_t>(std::min(AWidth, FWidth)) * pixelBytes;
        }
        // Rows go bottom to top so that row 0, the white source for every other row, is
        // overwritten with kept pixels last.
        for (int y = AHeight - 1; y >= 0; --y) {
            uint8_t* row = img.Row(y);
            if (y < keptRows) {
                std::memcpy(row, FBits + static_cast<ptrdiff_t>(FTopDown ? y : FHeight - 1 - y) * FStride, keptBytes);
                if (keptBytes < rowBytes && y > 0)  // row 0 is the white row itself
                    std::memcpy(row + keptBytes, first + keptBytes, rowBytes - keptBytes);
            } else if (y > 0) {
                // Rows below the kept part copy the white row whole; padding bytes are not
                // written.
                std::memcpy(row, first, rowBytes);
            }
        }
        Adopt(std::move(img));
        Changed();
        return;
    }
    // General path: the new area is white and the old picture is kept at the top left, through
    // 32-bit pixels.
    std::vector<uint32_t> pixels(static_cast<size_t>(AWidth) * AHeight, 0x00FFFFFF);
    if (!Empty()) {
        std::vector<uint32_t> old = Pixels32();
        // Example: 100 x 50 resized to 80 x 60 keeps 80 columns of 50 rows; rows 50 to 59 stay
        // white.
        int w = std::min(AWidth, FWidth), h = std::min(AHeight, FHeight);
        for (int y = 0; y < h; ++y)
            std::copy_n(old.data() + static_cast<size_t>(y) * FWidth, w, pixels.data() + static_cast<size_t>(y) * AWidth);
    }
    Image img = MakeImage(AWidth, AHeight, format, FColors);
    WritePixels(img, pixels);
    Adopt(std::move(img));
    Changed();
}

void* TBitmap::ScanLine(int Row) {
    if (Row < 0 || Row >= FHeight || Empty())
        throw EInvalidGraphicOperation("Scan line index out of range");
    // A DDB is first turned into a DIB of the screen's depth, so the handle changes.
    if (FHandleType == bmDDB)
        ConvertTo(DeviceFormat());
    GdiFlush();
    // The pointer lies inside the current image and is valid only until the image is replaced, as
    // by SetSize, ConvertTo or SetPalette. Row 0 is the picture's top row whatever the storage
    // order.
    return FBits + static_cast<ptrdiff_t>(FTopDown ? Row : FHeight - 1 - Row) * FStride;
}

// Off-image coordinates and an empty bitmap give clNone.
TColor TBitmap::PixelColor(int X, int Y) {
    if (Empty() || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return clNone;
    // A DDB has no memory view, so the pixel is read through the canvas.
    if (FHandleType == bmDDB)
        return Canvas()->Pixels(X, Y);
    uint32_t p;
    GdiFlush();
    const uint8_t* row = FBits + static_cast<ptrdiff_t>(FTopDown ? Y : FHeight - 1 - Y) * FStride;
    // Decoding runs from the row's start up to X, which also finds the bit position of packed
    // formats.
    std::vector<uint32_t> line(static_cast<size_t>(X) + 1);
    ReadRow(row, FPixelFormat, X + 1, FColors, line.data());
    p = line[static_cast<size_t>(X)];
    // 0x00RRGGBB becomes TColor's 0x00BBGGRR and alpha is dropped. Example: 0x00FF8000 becomes
    // 0x000080FF.
    return static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(this);
        // Drawing on the canvas reaches Changed, which drops the cached palette and notifies.
        FCanvas->OnChange = [this](TObject*) { Changed(); };
    }
    return FCanvas.get();
}

HBITMAP TBitmap::Handle() {
    FreeContext();
    // The canvas DC is released first. If there is no handle while Empty() is false, ConvertTo
    // makes one in the current format.
    if (!FHandle && !Empty())
        ConvertTo(PixelFormat());
    return FHandle;
}

void TBitmap::SetHandle(HBITMAP Value) {
    if (Value == FHandle)
        return;
    Image img;
    // The bitmap takes ownership of Value: FreeImage deletes it later. A null Value adopts an
    // empty image, leaving width and height 0.
    if (Value) {
        DIBSECTION ds{};
        // A return of the full DIBSECTION size means a DIB section; a DDB fills less.
        int got = GetObjectA(Value, sizeof ds, &ds);
        if (got == 0)
            throw EInvalidGraphic("The handle is not a bitmap");
        img.Handle = Value;
        img.Width = ds.dsBm.bmWidth;
        img.Height = ds.dsBm.bmHeight;
        // Only a section with a memory view is used as a DIB.
        if (got == sizeof ds && ds.dsBm.bmBits) {
            img.Type = bmDIB;
            img.Bits = static_cast<uint8_t*>(ds.dsBm.bmBits);
            img.Stride = ds.dsBm.bmWidthBytes;
            img.TopDown = IsTopDown(Value, ds);
            switch (ds.dsBmih.biBitCount) {
                case 1: img.Format = pf1bit; break;
                case 4: img.Format = pf4bit; break;
                case 8: img.Format = pf8bit; break;
                case 16:
                    // 16-bit pixels are 5-6-5 only with bit fields and a 0x07E0 green mask; all
                    // else is treated as 5-5-5.
                    img.Format = ds.dsBmih.biCompression == BI_BITFIELDS && ds.dsBitfields[1] == 0x07E0 ? pf16bit : pf15bit;
                    break;
                case 24: img.Format = pf24bit; break;
                // 32 bits and any other count become pf32bit.
                default: img.Format = pf32bit; break;
            }
            // GetDIBColorTable reads the table of the DIB selected into a DC, hence the temporary
            // memory DC.
            if (ds.dsBmih.biBitCount <= 8) {
                img.Colors.resize(size_t(1) << ds.dsBmih.biBitCount);
                HDC dc = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(dc, Value);
                UINT n = GetDIBColorTable(dc, 0, static_cast<UINT>(img.Colors.size()), img.Colors.data());
                SelectObject(dc, old);
                DeleteDC(dc);
                // If no entries could be read, the format's default table is used.
                if (n == 0)
                    img.Colors = DefaultColors(img.Format);
            }
        } else {
            // Without memory the handle is kept as a DDB of the device format.
            img.Type = bmDDB;
            img.Format = pfDevice;
        }
    }
    Adopt(std::move(img));
    Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    HBITMAP h = Handle();
    // Clearing FHandle before FreeImage keeps it alive; the caller owns it now. The size goes to 0
    // and the format is kept for later.
    FHandle = nullptr;
    TPixelFormat format = PixelFormat();
    FreeImage();
    FWidth = FHeight = 0;
    FPixelFormat = format;
    return h;
}

// Only a DIB with a colour table has a palette. It is owned by the bitmap and cached until Changed
// deletes it.
HPALETTE TBitmap::Palette() {
    if (FHandleType != bmDIB || FColors.empty())
        return nullptr;
    if (!FPalette) {
        std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + FColors.size() * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = static_cast<WORD>(FColors.size());
        for (size_t i = 0; i < FColors.size(); ++i)
            lp->palPalEntry[i] = PALETTEENTRY{FColors[i].rgbRed, FColors[i].rgbGreen, FColors[i].rgbBlue, 0};
        FPalette = CreatePalette(lp);
    }
    return FPalette;
}

// Value is owned from here: it is deleted after at most 256 entries are read, even when it held
// none.
void TBitmap::SetPalette(HPALETTE Value) {
    if (!Value)
        return;
    PALETTEENTRY entries[256];
    UINT n = GetPaletteEntries(Value, 0, 256, entries);
    DeleteObject(Value);
    if (n == 0)
        return;
    std::vector<RGBQUAD> colors(n);
    for (UINT i = 0; i < n; ++i)
        colors[i] = Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
    TPixelFormat format = PixelFormat();
    // A format without a table takes the smallest palette format that holds n entries: 2 gives
    // pf1bit, 16 gives pf4bit, 17 gives pf8bit.
    if (BitsOf(format) == 0 || BitsOf(format) > 8)
        format = n <= 2 ? pf1bit : n <= 16 ? pf4bit : pf8bit;
    // An empty bitmap keeps the colours, cut or padded to the format's table size, for when an
    // image is made.
    if (Empty()) {
        FreeImage();
        FColors = colors;
        FColors.resize(size_t(1) << BitsOf(format));
        FPixelFormat = format;
        FHandleType = bmDIB;
        return;
    }
    // The indexes stay and mean the new colours, as a palette change does.
    FreeContext();
    Image img = MakeImage(FWidth, FHeight, format, colors);
    // With the same bit count the strides match, so the index bytes are copied whole; otherwise
    // each pixel is mapped to its nearest new colour.
    if (BitsOf(PixelFormat()) == BitsOf(format) && FHandleType == bmDIB) {
        GdiFlush();
        for (int y = 0; y < FHeight; ++y)
            std::memcpy(img.Row(y), FBits + static_cast<ptrdiff_t>(FTopDown ? y : FHeight - 1 - y) * FStride,
                        static_cast<size_t>(FStride));
    } else {
        WritePixels(img, Pixels32());
    }
    Adopt(std::move(img));
    Changed();
}

// An explicit colour is returned through ColorToRGB. Otherwise: clDefault when empty, white when
// monochrome, else the bottom-left pixel.
TColor TBitmap::TransparentColor() {
    if (FTransparentColor != clDefault)
        return ColorToRGB(FTransparentColor);
    if (Empty())
        return clDefault;
    if (Monochrome())
        return clWhite;
    return PixelColor(0, FHeight - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value == FTransparentColor)
        return;
    FTransparentColor = Value;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == TransparentMode())
        return;
    // tmAuto stores clDefault; any other mode fixes the colour in effect now.
    if (Value == tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(TransparentColor());
}

// Palettes are only made for DIBs, and the one cached may no longer match the colour table.
void TBitmap::Changed() {
    if (FPalette && FHandleType == bmDIB) {
        // The cached palette may no longer match the colour table.
        DeleteObject(FPalette);
        FPalette = nullptr;
    }
    TGraphic::Changed();
}

void TBitmap::Assign(TPersistent* Source) {
    if (Source == this)
        return;
    // A null source empties the bitmap, size included.
    if (!Source) {
        FreeImage();
        FWidth = FHeight = 0;
        Changed();
        return;
    }
    if (auto* src = dynamic_cast<TBitmap*>(Source)) {
        // An empty source passes on its size, format and table, but no image.
        if (src->Empty()) {
            FreeImage();
            FWidth = src->FWidth;
            FHeight = src->FHeight;
            FPixelFormat = src->FPixelFormat;
            FHandleType = src->FHandleType;
            FColors = src->FColors;
        } else {
            // The source's canvas DC is released so its bitmap can be selected below and its
            // memory read.
            src->FreeContext();
            Image img = MakeImage(src->FWidth, src->FHeight, src->PixelFormat(), src->FColors);
            // Same size, format and table, so the rows are copied byte for byte, padding included,
            // in the source's orientation.
            if (img.Type == bmDIB) {
                GdiFlush();
                size_t rowBytes = static_cast<size_t>(img.Stride);
                for (int y = 0; y < img.Height; ++y)
                    std::memcpy(img.Row(y),
                                src->FBits + static_cast<ptrdiff_t>(src->FTopDown ? y : src->FHeight - 1 - y) *
                                                 src->FStride,
                                rowBytes);
            } else {
                // A DDB is copied through two memory DCs with BitBlt.
                HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
                HGDIOBJ os = SelectObject(s, src->FHandle), od = SelectObject(d, img.Handle);
                BitBlt(d, 0, 0, img.Width, img.Height, s, 0, 0, SRCCOPY);
                SelectObject(s, os);
                SelectObject(d, od);
                DeleteDC(s);
                DeleteDC(d);
            }
            Adopt(std::move(img));
        }
        // Transparency is copied after the image, and Changed follows both.
        FTransparentColor = src->FTransparentColor;
        SetTransparent(src->Transparent());
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

// Empty bitmaps draw nothing. The source DC is this bitmap's own canvas.
void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (Empty())
        return;
    HDC dst = ACanvas->Handle();
    HDC src = Canvas()->Handle();
    bool stretch = Rect.Width() != FWidth || Rect.Height() != FHeight;
    // Stretching uses COLORONCOLOR, and the old mode is put back afterwards.
    int oldMode = stretch ? SetStretchBltMode(dst, COLORONCOLOR) : 0;
    // Transparent drawing keys out TransparentColor; otherwise the destination canvas's CopyMode
    // is used.
    if (Transparent()) {
        TransparentBlt(dst, Rect.left, Rect.top, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight,
                       static_cast<UINT>(ColorToRGB(TransparentColor())));
    } else if (stretch) {
        StretchBlt(dst, Rect.left, Rect.top, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight,
                   static_cast<DWORD>(ACanvas->CopyMode()));
    } else {
        BitBlt(dst, Rect.left, Rect.top, FWidth, FHeight, src, 0, 0, static_cast<DWORD>(ACanvas->CopyMode()));
    }
    if (stretch)
        SetStretchBltMode(dst, oldMode);
}

// --- BMP files ---

void TBitmap::LoadDIB(const uint8_t* data, size_t size, bool fileHeader) {
    DIBLayout l = ReadLayout(data, size, fileHeader);
    // Testing size - BitsOffset instead of BitsOffset + ImageSize cannot overflow.
    if (l.BitsOffset > size || size - l.BitsOffset < l.ImageSize)
        BadBitmap("the pixel data is cut short");
    std::vector<RGBQUAD> colors;
    for (size_t i = 0; i < l.ColorCount; ++i) {
        // Entries are stored B, G, R; core entries have 3 bytes, others a fourth that is ignored
        // here.
        const uint8_t* e = data + l.ColorOffset + i * (l.Core ? 3 : 4);
        colors.push_back(RGBQUAD{e[0], e[1], e[2], 0});
    }
    TPixelFormat format;
    bool direct = true;  // rows copy byte for byte
    switch (l.Bits) {
        case 1: format = pf1bit; break;
        case 4: format = pf4bit; break;
        case 8: format = pf8bit; break;
        // Only exact 5-5-5 or 5-6-5 without alpha is copied directly; other 16-bit masks are
        // expanded into 24-bit pixels.
        case 16:
            if (l.Masks[0] == 0x7C00 && l.Masks[1] == 0x03E0 && l.Masks[2] == 0x001F && !l.Masks[3])
                format = pf15bit;
            else if (l.Masks[0] == 0xF800 && l.Masks[1] == 0x07E0 && l.Masks[2] == 0x001F && !l.Masks[3])
                format = pf16bit;
            else
                format = pf24bit, direct = false;
            break;
        case 24: format = pf24bit; break;
        default:
            format = pf32bit;
            // 32-bit pixels are copied as they are, the fourth byte included, for plain RGB or the
            // 8-8-8 masks; other masks are expanded per channel, and alpha is 0 when it has no
            // mask.
            direct = l.Compression == BI_RGB ||
                     (l.Masks[0] == 0xFF0000 && l.Masks[1] == 0xFF00 && l.Masks[2] == 0xFF &&
                      (l.Masks[3] == 0 || l.Masks[3] == 0xFF000000u));
            break;
    }
    if (l.Bits <= 8)
        colors.resize(size_t(1) << l.Bits, RGBQUAD{0, 0, 0, 0});  // indexes past a short table read as black
    Image img = MakeImage(l.Width, l.Height, format, colors);
    const uint8_t* pixels = data + l.BitsOffset;
    // Maps a picture row, counted from the top, to its row in the file.
    auto fileRow = [&](int y) { return pixels + static_cast<ptrdiff_t>(l.TopDown ? y : l.Height - 1 - y) * l.Stride; };
    if (direct) {
        // Direct formats keep their bit count, so the image stride equals the file's stride.
        for (int y = 0; y < l.Height; ++y)
            std::memcpy(img.Row(y), fileRow(y), static_cast<size_t>(img.Stride));
    } else {
        BitfieldChannel r = ChannelOf(l.Masks[0]), g = ChannelOf(l.Masks[1]), b = ChannelOf(l.Masks[2]),
                        a = ChannelOf(l.Masks[3]);
        for (int y = 0; y < l.Height; ++y) {
            const uint8_t* in = fileRow(y);
            uint8_t* out = img.Row(y);
            for (int x = 0; x < l.Width; ++x) {
                // The pixel is read little-endian, as 2 or 4 bytes.
                uint32_t v = l.Bits == 16 ? U16(in + 2 * x) : U32(in + 4 * x);
                if (format == pf24bit) {
                    // 24-bit output has no alpha, so the alpha mask is not used.
                    out[3 * x] = Expand(v, b), out[3 * x + 1] = Expand(v, g), out[3 * x + 2] = Expand(v, r);
                } else {
                    // 32-bit output gets alpha from its mask.
                    out[4 * x] = Expand(v, b), out[4 * x + 1] = Expand(v, g), out[4 * x + 2] = Expand(v, r);
                    out[4 * x + 3] = Expand(v, a);
                }
            }
        }
    }
    // Any failure before this leaves the current image unchanged. LoadDIB does not call Changed;
    // its callers do.
    Adopt(std::move(img));
}

void TBitmap::LoadFromStream(TStream* Stream) {
    // Reading starts at the current position. On success the stream ends just past the bitmap's
    // bytes.
    long long start = Stream->Position();
    long long available = Stream->Size() - start;
    if (available <= 0) {
        // Nothing to read is an empty bitmap, which is also what an empty bitmap saves.
        Assign(nullptr);
        return;
    }
    // Read the headers first and check them, so that the pixel data is only read when it is really there.
    uint8_t head[FileHeaderSize + 124 + 12 + 256 * 4];
    // Sized for the file header, the largest info header, 12 mask bytes and a full 256-entry
    // table. A short read is fine, since ReadLayout checks each field against got.
    long got = Stream->Read(head, static_cast<long>(std::min<long long>(available, sizeof head)));
    DIBLayout l = ReadLayout(head, static_cast<size_t>(got), true);
    long long need = static_cast<long long>(l.BitsOffset) + static_cast<long long>(l.ImageSize);
    // Checked before anything large is allocated.
    if (need > available)
        BadBitmap("the file holds " + IntToStr(available) + " bytes where its header promises " + IntToStr(need));
    // For a memory stream the image is parsed in place, after the position has moved past it.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
        // The bytes are in memory already: the pixels are read from there, without a copy of the whole file first.
        Stream->SetPosition(start + need);
        LoadDIB(static_cast<const uint8_t*>(memory->Memory()) + start, static_cast<size_t>(need), true);
        Changed();
        return;
    }
    std::vector<uint8_t> data(static_cast<size_t>(need));
    // The header was consumed above, so reading restarts at start.
    Stream->SetPosition(start);
    Stream->ReadBuffer(data.data(), static_cast<long>(need));
    LoadDIB(data.data(), data.size(), true);
    Changed();
}

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
    // Bitmap resources hold a packed DIB, with no file header.
    TResourceStream res(Instance, ResName, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    LoadDIB(static_cast<const uint8_t*>(res.Memory()), static_cast<size_t>(res.Size()), false);
    Changed();
}

void TBitmap::LoadFromResourceID(HINSTANCE Instance, int ResID) {
    TResourceStream res(Instance, ResID, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    LoadDIB(static_cast<const uint8_t*>(res.Memory()), static_cast<size_t>(res.Size()), false);
    Changed();
}

void TBitmap::SaveToStream(TStream* Stream) {
    // An empty bitmap writes nothing, which LoadFromStream reads back as empty.
    if (Empty())
        return;
    TBitmap copy;
    TBitmap* src = this;
    // A DDB is saved through a temporary DIB copy of 32 or 24 bits.
    if (FHandleType == bmDDB) {
        copy.Assign(this);
        copy.SetPixelFormat(DeviceFormat() == pf32bit ? pf32bit : pf24bit);
        src = &copy;
    }
    src->FreeContext();
    GdiFlush();
    int bits = BitsOf(src->FPixelFormat);
    // Palette formats store 4 bytes an entry and pf16bit its three masks; pf15bit is saved as
    // plain 16-bit RGB, which reads back as 5-5-5.
    size_t tableBytes = bits <= 8 ? src->FColors.size() * 4 : src->FPixelFormat == pf16bit ? 12 : 0;
    size_t imageBytes = static_cast<size_t>(src->FStride) * src->FHeight;
    // Example: an 8-bit bitmap with 256 colours puts its pixels at 14 + 40 + 1024 = 1078.
    size_t offBits = FileHeaderSize + 40 + tableBytes;
    std::vector<uint8_t> out;
    out.reserve(offBits);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(offBits + imageBytes));
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(offBits));
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(src->FWidth));
    // A positive height marks the file bottom-up, which matches the row order written below.
    Put32(out, static_cast<uint32_t>(src->FHeight));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    // The compression value matches the masks written for pf16bit.
    Put32(out, src->FPixelFormat == pf16bit ? BI_BITFIELDS : BI_RGB);
    Put32(out, static_cast<uint32_t>(imageBytes));
    Put32(out, 3780);  // 96 dots per inch
    Put32(out, 3780);
    // The count of table entries, then 0 for the last field.
    Put32(out, bits <= 8 ? static_cast<uint32_t>(src->FColors.size()) : 0);
    Put32(out, 0);
    if (bits <= 8) {
        for (const RGBQUAD& q : src->FColors) {
            out.push_back(q.rgbBlue);
            out.push_back(q.rgbGreen);
            out.push_back(q.rgbRed);
            out.push_back(0);
        }
    } else if (src->FPixelFormat == pf16bit) {
        Put32(out, 0xF800);
        Put32(out, 0x07E0);
        Put32(out, 0x001F);
    }
    // Headers and table go out in one write, the rows after them.
    Stream->WriteBuffer(out.data(), static_cast<long>(out.size()));
    // Bottom row first, as the file format stores them.
    for (int y = src->FHeight - 1; y >= 0; --y)
        Stream->WriteBuffer(src->FBits + static_cast<ptrdiff_t>(src->FTopDown ? y : src->FHeight - 1 - y) * src->FStride,
                            src->FStride);
}
