// Memo files: the block store beside a data file that holds memo data as chains of blocks.
#pragma once

#include "database/ODFTypes.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace pimoli {

#pragma pack(push, 1)
// Memo file header, 58 bytes:
//   0  46 identification text (ANSI, NUL-padded; never read)
//   46 4  used bytes: the used sizes of all blocks, their headers included
//   50 4  end: the file size as of the last allocation
//   54 4  memos (chains) stored
// Blocks follow from offset 58 without gaps, each with this 12-byte header:
//   0 4 capacity (the whole block), 4 4 used (header included; 0 = free), 8 4 next (0 = last)
struct TMemoHeader {
    char mhIdent[46];
    uint32_t mhUsed;
    uint32_t mhEnd;
    uint32_t mhCount;
};
static_assert(sizeof(TMemoHeader) == 58);
struct TMemoBlock {
    uint32_t mbCapacity;
    uint32_t mbUsed;
    uint32_t mbNext;
};
static_assert(sizeof(TMemoBlock) == 12);
#pragma pack(pop)

// The file is read as it stands: every block header is checked against the file's size, a
// chain stops at a block that does not fit, and a chain that comes back to one of its blocks
// ends there. Allocation only uses blocks below the header's end; bytes past it are what an
// interrupted allocation left and are written over.

bool CreateMemoFile(const QString& Path);
// Drops what this process knew of the file's free room, after its blocks were changed behind it.
void MemoFileChanged(const QString& Path);
bool ReadMemoHeader(QIODevice& Stream, TMemoHeader& Header);

// Stores Size bytes as a new chain; gives its first block (0 when the file refuses the write)
// and turns Size into the bytes the chain uses (the memo's mfSize).
uint32_t WriteMemoChain(QIODevice& Stream, const void* Data, uint32_t& Size);
uint32_t ReplaceMemoChain(QIODevice& Stream, uint32_t Position, const void* Data, uint32_t& Size);
bool FreeMemoChain(QIODevice& Stream, uint32_t Position);
// Appends the chain's data to Dest; gives the data bytes read.
uint32_t ReadMemoChain(QIODevice& Stream, QByteArray& Dest, uint32_t Position, uint32_t Size);
// Writes the chain's data to Dest at its position; gives the bytes copied.
uint32_t CopyMemoChain(QIODevice& Stream, QIODevice& Dest, uint32_t Position, uint32_t Size);
bool MemoIsSingleBlock(QIODevice& Stream, uint32_t Position, uint32_t Size);
inline uint32_t MemoDataPosition(uint32_t Position) { return Position + MemoBlockHeaderSize; }

// Whether the memo file's blocks tile it from offset 58 to the header's end.
bool MemoBlocksConsistent(QIODevice& Stream);

} // namespace pimoli
