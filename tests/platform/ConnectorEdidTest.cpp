/*
 * Looks up a monitor's EDID by connector name in a made-up DRM folder filled from recorded EDIDs.
 * The fixtures are hex text that is decoded to bytes, written to one edid file per connector
 * folder, and read back through ConnectorEdid::read with that folder as its root.
 */
#include "platform/ConnectorEdid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vantora {
namespace {

// Drops the white space and line breaks between the hex digits before decoding. A fixture that
// cannot be opened gives empty bytes, just like an empty edid file.
QByteArray fixture(const char* file)
{
    QFile hex(QStringLiteral(VANTORA_TEST_FIXTURES "/edid/") + QString::fromLatin1(file));
    if (!hex.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(hex.readAll().simplified().replace(' ', ""));
}

// A stand-in for /sys/class/drm with a connector folder per entry.
class DrmFolder
{
public:
    void add(const QString& entry, const QByteArray& edid)
    {
        QDir(dir_.path()).mkpath(entry);
        QFile file(dir_.filePath(entry + QStringLiteral("/edid")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(edid);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

TEST(ConnectorEdidTest, FindsTheMonitorOnExactlyThatConnector)
{
    DrmFolder drm;
    drm.add(QStringLiteral("card0-DP-1"), fixture("dell-s2418h-hx.hex"));
    // DP-10 begins with DP-1, so a lookup by prefix could pick the wrong monitor.
    drm.add(QStringLiteral("card0-DP-10"), fixture("benq-pd2700u.hex"));
    drm.add(QStringLiteral("card1-eDP-1"), fixture("auo-laptop-auo102d.hex"));
    drm.add(QStringLiteral("card0-HDMI-A-1"), QByteArray()); // connected to nothing

    const auto dp1 = ConnectorEdid::read(QStringLiteral("DP-1"), drm.path());
    ASSERT_TRUE(dp1);
    EXPECT_EQ(dp1->monitorName, QStringLiteral("S2418H/HX"));
    EXPECT_EQ(dp1->numbers.model, 16672u);
    EXPECT_EQ(dp1->numbers.serial, 825571148u);

    const auto edp = ConnectorEdid::read(QStringLiteral("eDP-1"), drm.path());
    // Found under card1, so the lookup is not tied to one card.
    ASSERT_TRUE(edp);
    EXPECT_NE(edp->monitorName, dp1->monitorName);

    // An empty file, an unknown connector, and names that try to leave the
    // folder give nothing.
    for (const char* connector : {"HDMI-A-1", "DP-2", "A-1", "", "../card0-DP-1", ".", "P-1"})
        EXPECT_FALSE(ConnectorEdid::read(QString::fromLatin1(connector), drm.path())) << connector;
}

} // namespace
} // namespace vantora
