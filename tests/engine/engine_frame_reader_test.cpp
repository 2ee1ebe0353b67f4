// Framing of a received byte stream, however it is cut into reads.
#include "engine/FrameReader.h"
#include "support/loopback_peer.h"

#include <gtest/gtest.h>

#include <random>

using namespace qor;
using namespace qor::test;

namespace {

// Builds ChatMessage frames whose ParamA is their index and whose payload is 0 to 600 copies of
// one letter, recording each length so the reader's output can be checked frame by frame.
QByteArray mixedStream(int frames, std::mt19937 &random, std::vector<int> &lengths)
{
    QByteArray stream;
    for (int i = 0; i < frames; ++i) {
        const int length = int(random() % 601);
        lengths.push_back(length);
        stream += serverFrame(ServerCode::ChatMessage, QByteArray(length, char('a' + i % 26)), i);
    }
    return stream;
}

} // namespace

// The same 500-frame stream is fed in reads of random size up to maxCut bytes, from byte-at-a-time
// to the whole stream; frames must come out in order with their lengths, however the stream is
// cut.
TEST(FrameReader, AnyCutOfTheStreamYieldsTheSameFramesWithBoundedMemory)
{
    std::mt19937 random(7);
    std::vector<int> lengths;
    const QByteArray stream = mixedStream(500, random, lengths);

    for (int maxCut : {1, 7, 40, 41, 1000, 100000}) {
        SCOPED_TRACE(maxCut);
        FrameReader reader;
        int parsed = 0;
        qsizetype offset = 0;
        while (offset < stream.size()) {
            // Each read is 1 to maxCut bytes, clipped to what is left, so no read passes the end
            // of the stream.
            const qsizetype n = qMin<qsizetype>(stream.size() - offset, 1 + random() % maxCut);
            reader.append(stream.constData() + offset, n);
            offset += n;
            // All complete frames are drained after every read, so at most one partial frame stays
            // buffered; 600 in the bound below is the largest payload mixedStream makes.
            while (auto command = reader.next()) {
                ASSERT_EQ(command->ParamA(), parsed);
                ASSERT_EQ(command->PayloadSize(), lengths[size_t(parsed)]);
                ++parsed;
            }
            // Never more than one incomplete frame plus what came in one read.
            EXPECT_LE(reader.bufferedBytes(), 40 + 600 + qMin<qsizetype>(maxCut, 100000));
            // Capacity may exceed the buffered bytes by up to a read chunk, but it must stay
            // bounded as well.
            EXPECT_LE(reader.bufferCapacity(), 40 + 600 + FrameReader::kReadChunk + 100000);
        }
        EXPECT_EQ(parsed, 500);
        EXPECT_EQ(reader.bufferedBytes(), 0);
    }
}

// A frame with a 65535-byte payload stays pending until its last byte arrives, then leaves the
// buffer empty.
TEST(FrameReader, LargestPayloadAndRandomBytes)
{
    FrameReader reader;
    const QByteArray big = serverFrame(ServerCode::ChatMessage, QByteArray(65535, 'x'));
    reader.append(big.constData(), big.size() - 1);
    EXPECT_FALSE(reader.next());
    reader.append(big.constData() + big.size() - 1, 1);
    auto command = reader.next();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->PayloadSize(), 65535);
    EXPECT_EQ(reader.bufferedBytes(), 0);

    // Garbage frames itself into nonsense commands, never into a crash or
    // unbounded growth.
    std::mt19937 random(99);
    FrameReader noise;
    for (int i = 0; i < 2000; ++i) {
        char chunk[512];
        const int n = 1 + int(random() % sizeof chunk);
        for (int k = 0; k < n; ++k)
            chunk[k] = char(random());
        qsizetype capacity = 0;
        // Writes go straight into the reader's own buffer: prepareRead returns space and its size,
        // which must fit the chunk, and commitRead makes n bytes count as received.
        char *space = noise.prepareRead(capacity);
        ASSERT_GE(capacity, n);
        std::memcpy(space, chunk, size_t(n));
        noise.commitRead(n);
        while (noise.next()) {
        }
        // Whatever headers the noise forms, capacity stays within the largest frame plus one read
        // chunk.
        ASSERT_LE(noise.bufferCapacity(), 40 + 65535 + FrameReader::kReadChunk);
    }
}
