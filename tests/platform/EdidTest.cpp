#include "platform/Edid.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Three letters packed five bits each, big-endian, as EDID stores them.
std::uint32_t manufacturerNumber(const char (&id)[4])
{
    return (unsigned(id[0] - '@') << 10) | (unsigned(id[1] - '@') << 5) | unsigned(id[2] - '@');
}

// A base block as a monitor sends it: fixed header, identification bytes, and
// four 18-byte descriptor slots that start out as detailed timings.
class EdidBlock
{
public:
    EdidBlock()
        : bytes_(128, '\0')
    {
        const unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        for (int i = 0; i < 8; ++i)
            set(i, header[i]);
        set(18, 1); // version 1.4
        set(19, 4);
        for (const int slot : {54, 72, 90, 108}) {
            set(slot, 0x02); // a pixel clock: a timing, not a display descriptor
            set(slot + 1, 0x3A);
        }
    }

    EdidBlock& manufacturer(const char (&id)[4])
    {
        const unsigned packed = manufacturerNumber(id);
        set(8, packed >> 8);
        set(9, packed & 0xFF);
        return *this;
    }
    EdidBlock& productCode(std::uint16_t code)
    {
        set(10, code & 0xFF);
        set(11, code >> 8);
        return *this;
    }
    EdidBlock& serial(std::uint32_t serial)
    {
        for (int i = 0; i < 4; ++i)
            set(12 + i, (serial >> (8 * i)) & 0xFF);
        return *this;
    }
    // A display descriptor: two zero bytes, a zero, the tag, a zero, then 13
    // bytes of text ended by a line feed and padded with spaces.
    EdidBlock& descriptor(int slot, unsigned char tag, const QByteArray& text)
    {
        const int at = 54 + 18 * slot;
        for (int i = 0; i < 18; ++i)
            set(at + i, 0);
        set(at + 3, tag);
        QByteArray field = text.left(13);
        if (field.size() < 13)
            field.append('\n');
        while (field.size() < 13)
            field.append(' ');
        bytes_.replace(at + 5, 13, field);
        return *this;
    }
    EdidBlock& set(int index, unsigned value)
    {
        bytes_[index] = char(value);
        return *this;
    }

    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// "DEL" packs to 0x10AC.
constexpr std::uint32_t del = 0x10AC;

TEST(Edid, ParsesIdentificationAndName)
{
    const struct
    {
        const char* label;
        QByteArray bytes;
        DisplayNumbers numbers;
        const char* name;
    } cases[] = {
        {"name in the first slot",
         EdidBlock().manufacturer("DEL").productCode(0x40A0).serial(0x3132334C).descriptor(0, 0xFC, "DELL U2720Q").bytes(),
         {del, 0x40A0, 0x3132334C}, "DELL U2720Q"},
        {"name in the last slot, after a serial-text descriptor",
         EdidBlock().manufacturer("GSM").productCode(0x5B09).serial(1).descriptor(1, 0xFF, "901NTABC1234").descriptor(3, 0xFC, "LG HDR 4K").bytes(),
         {0x1E6D, 0x5B09, 1}, "LG HDR 4K"},
        {"thirteen characters leave no room for the line feed",
         EdidBlock().manufacturer("AAA").descriptor(2, 0xFC, "ABCDEFGHIJKLM").bytes(), {0x0421, 0, 0}, "ABCDEFGHIJKLM"},
        {"high bytes do not turn negative",
         EdidBlock().set(8, 0xFF).set(9, 0xFE).productCode(0xFFFE).serial(0x92345678).bytes(), {0xFFFE, 0xFFFE, 0x92345678},
         ""},
        {"no name descriptor; serial 0 with a serial text, FNV-1a of \"SERIAL\"",
         EdidBlock().manufacturer("DEL").productCode(0xA0).descriptor(1, 0xFF, "SERIAL").bytes(), {del, 0xA0, 1043610937},
         ""},
        {"an extension block after the base block",
         EdidBlock().manufacturer("DEL").descriptor(0, 0xFC, "With Ext").bytes() + QByteArray(128, '\x02'), {del, 0, 0},
         "With Ext"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto info = Edid::parse(c.bytes);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->numbers.vendor, c.numbers.vendor);
        EXPECT_EQ(info->numbers.model, c.numbers.model);
        EXPECT_EQ(info->numbers.serial, c.numbers.serial);
        EXPECT_EQ(info->monitorName, QString::fromLatin1(c.name));
    }
}

TEST(Edid, RejectsWhatIsNotABaseBlock)
{
    const QByteArray valid = EdidBlock().manufacturer("DEL").descriptor(0, 0xFC, "DELL").bytes();
    QByteArray badHeader = valid;
    badHeader[7] = char(0xFF);

    EXPECT_TRUE(Edid::parse(valid).has_value());
    EXPECT_FALSE(Edid::parse(badHeader).has_value());
    EXPECT_FALSE(Edid::parse(valid.left(127)).has_value());
    EXPECT_FALSE(Edid::parse(valid.left(8)).has_value());
    EXPECT_FALSE(Edid::parse({}).has_value());
}

// An EDID as captured from a monitor: hex digits, 16 bytes a line.
QByteArray capturedEdid(const char* file)
{
    QFile hex(QStringLiteral(VANTORA_TEST_FIXTURES "/edid/") + QString::fromLatin1(file));
    if (!hex.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(hex.readAll().simplified().replace(' ', ""));
}

// Real monitors, each with something that trips a careless reader (see the
// fixtures' README): serials and product codes with the top bit set, names of
// exactly 13 characters or without padding, names with "/", "-" and lower
// case, a panel with only a 0xFE text, serials only in 0xFF text, extensions.
TEST(Edid, ReadsRealMonitors)
{
    const struct
    {
        const char* file;
        const char manufacturer[4];
        std::uint32_t product;
        // Serials where the numeric one is a placeholder and a text exists
        // are FNV-1a of the text, worked out apart from the code.
        std::uint32_t serial;
        const char* name;
        const char* textSerial; // nullptr: some text, not looked at
    } monitors[] = {
        {"dell-s2418h-hx.hex", "DEL", 16672, 825571148, "S2418H/HX", nullptr},
        {"auo-laptop-auo102d.hex", "AUO", 4141, 0, "", ""},
        {"lg-ips-fullhd.hex", "GSM", 23223, 310441, "LG IPS FULLHD", "803NTWG94441"},
        {"nec-e245wmi.hex", "NEC", 11363, 4002269658, "E245WMi", "7X101926TA"},
        {"apple-imac-27.hex", "APP", 44545, 3445861946, "iMac", nullptr},
        {"benq-pd2700u.hex", "BNQ", 32814, 268189092, "BenQ PD2700U", "ETT2K00323SL0"},
        {"lg-tv-gsmc3a2.hex", "GSM", 50082, 16843009, "LG TV", ""},
        {"lg-34gk950f.hex", "GSM", 30503, 472815, "34GK950F", ""},
        {"samsung-c27r50x.hex", "SAM", 3998, 877545540, "C27R50x", nullptr},
        {"lenovo-t24i-10.hex", "LEN", 24998, 2104564275, "T24i-10", "VTA91144"},
    };

    for (const auto& m : monitors) {
        SCOPED_TRACE(m.file);
        const QByteArray bytes = capturedEdid(m.file);
        ASSERT_GE(bytes.size(), 128) << "fixture missing or short";
        const auto info = Edid::parse(bytes);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->numbers.vendor, manufacturerNumber(m.manufacturer));
        EXPECT_EQ(info->numbers.model, m.product);
        EXPECT_EQ(info->numbers.serial, m.serial);
        EXPECT_EQ(info->monitorName, QString::fromLatin1(m.name));
        if (m.textSerial)
            EXPECT_EQ(info->textSerial, QByteArray(m.textSerial));
    }
}

// Twins: the same monitor twice, serial texts apart. Their numbers differ
// where the numeric serial is a placeholder, and a real numeric serial is
// never replaced by the text's.
TEST(Edid, TwinsWithPlaceholderSerialsAreToldApartByTheirSerialText)
{
    const auto twin = [](const char* file, const QByteArray& text) {
        QByteArray bytes = capturedEdid(file);
        for (const int offset : {54, 72, 90, 108}) {
            if (bytes.at(offset) == 0 && bytes.at(offset + 1) == 0 && uchar(bytes.at(offset + 3)) == 0xFF)
                bytes.replace(offset + 5, 13, text.leftJustified(13, ' '));
        }
        return Edid::parse(bytes).value();
    };
    for (const char* file : {"nec-e245wmi.hex", "benq-pd2700u.hex", "lenovo-t24i-10.hex"}) {
        SCOPED_TRACE(file);
        const EdidInfo a = twin(file, "VTA91144\n");
        const EdidInfo b = twin(file, "VTA91145\n");
        EXPECT_NE(a.numbers, b.numbers);
        EXPECT_EQ(a.numbers.serial, 2104564275u);
    }
    EXPECT_EQ(twin("dell-s2418h-hx.hex", "VTA91144\n").numbers.serial, 825571148u);
    EXPECT_EQ(Edid::serialFromText(""), 2166136261u);
}

} // namespace
} // namespace vantora
