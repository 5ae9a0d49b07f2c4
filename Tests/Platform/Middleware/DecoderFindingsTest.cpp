// Hostile inputs of the decoders: those the fuzz harnesses (Tests/Fuzz)
// found faults with, a table per decoder, and counts that claim more than
// their bytes hold. Each must end in the decoder's own error.
#include "SOADataStream.h"
#include "SOALink.h"
#include "SOASocket.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

TEST(DecoderFindings, FramesAreRefusedAtTheHeader)
{
    const struct
    {
        const char *Hex;
        const char *Fault;
    } cases[] = {
        {"8a00002601000000656e060000006465736b3102072d0000000b0000000000478a00436c0000",
         "608 MB announced: the whole body was reserved before a byte of it came"},
    };
    for (const auto &c : cases) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const QByteArray bytes = QByteArray::fromHex(c.Hex);
        ASSERT_EQ(write(fds[0], bytes.constData(), size_t(bytes.size())), bytes.size());
        // The sender stays connected: the link must decide from the header alone.
        TSOALink link(std::make_unique<TSOASocket>(fds[1]));
        link.Socket().SetReceiveTimeout(5000);
        link.SetFrameLimits(SOADefaultFrameLimit, SOAGuestFrameLimit, [](const QByteArray &) { return false; });
        try {
            link.Receive();
            ADD_FAILURE() << c.Fault;
        } catch (const ESOATransportError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("too large"))) << c.Fault << ": " << e.what();
        }
        close(fds[0]);
    }
}

// A few bytes must not claim a large change set: counts are checked against
// the bytes before anything is decoded.
TEST(SOAChangeStream, ChangeCountsMustFitTheBytes)
{
    TSOAChangeSet noFields;
    noFields.Changes.resize(1000);
    for (TSOAChange &c : noFields.Changes)
        c.Kind = usInserted;
    EXPECT_THROW(SOADecodeChanges(SOAEncodeChanges(noFields)), ESOAError);

    TSOAChangeSet oneField;
    TSOAFieldInfo id;
    id.Name = QStringLiteral("ID");
    id.DataType = ftInteger;
    oneField.Fields.append(id);
    QByteArray lie = SOAEncodeChanges(oneField);
    const uint32_t claimed = 0x7fffffff;
    std::memcpy(lie.data() + lie.size() - 4, &claimed, 4);
    lie.append(QByteArray(64, char(usInserted)));
    EXPECT_THROW(SOADecodeChanges(lie), ESOAError);
}
