/*
 * Puts one frame state into a CArchive and takes it back as a plain sequence of fields without
 * tags, so the storing and the loading half must name the same fields in the same order and width.
 * Serialize puts a schema number in front and picks the half by the archive's direction. Called
 * alone, the halves neither write nor read that number, so the caller must know the layout.
 * Loading fills a local record first and hands it over once the last field has been read.
 */
#include "FrameStateRecord.h"

namespace {

// Bytes of one stored splitter state: kind, index, size, smallest size.
constexpr std::size_t kSplitterStateBytes = 16;
// Strings are stored as UTF-8 whatever the process's code page.
constexpr unsigned kStringCodePage = 65001;

}  // namespace

void CFrameStateRecord::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteDWord(kSchema);
        StoreProperties(ar);
        return;
    }
    const std::uint32_t stored = ar.ReadDWord();
    // Tested before the object is touched, so a refused record leaves it as it was. Schemas 0 and
    // 1 both pass and are read with the same layout.
    if (stored > kSchema)
        throw CArchiveException(CArchiveException::badSchema, "frame state schema " + std::to_string(stored));
    schema = static_cast<int>(stored);
    LoadProperties(ar);
}

void CFrameStateRecord::StoreProperties(CArchive& ar) const
{
    if (ar.IsLoading())
        throw CArchiveException(CArchiveException::badFormat, "frame state: storing into a loading archive");
    // The placement's length is not stored: ten 4-byte values make 40 of its 44 bytes, and loading
    // sets the length from kLength.
    ar.WriteDWord(placement.flags);
    ar.WriteDWord(placement.showCmd);
    ar.WriteInt(placement.minX);
    ar.WriteInt(placement.minY);
    ar.WriteInt(placement.maxX);
    ar.WriteInt(placement.maxY);
    ar.WriteInt(placement.left);
    ar.WriteInt(placement.top);
    ar.WriteInt(placement.right);
    ar.WriteInt(placement.bottom);
    ar.WriteString(documentPath, kStringCodePage);
    ar.WriteString(documentClass, kStringCodePage);
    ar.WriteString(frameClass, kStringCodePage);
    ar.WriteString(viewClass, kStringCodePage);
    ar.WriteDWord(saveSplitterState ? 1 : 0);
    ar.WriteCount(static_cast<std::uint32_t>(splitterStates.size()));
    for (const CSplitterColRowState& state : splitterStates) {
        // Rows are stored as 0 and columns as 1, the reverse of the flag's own value. Each state
        // takes four 4-byte values, which kSplitterStateBytes must match.
        ar.WriteDWord(state.isRow ? 0 : 1);
        ar.WriteInt(state.index);
        ar.WriteInt(state.size);
        ar.WriteInt(state.minSize);
    }
}

void CFrameStateRecord::LoadProperties(CArchive& ar)
{
    if (ar.IsStoring())
        throw CArchiveException(CArchiveException::badFormat, "frame state: loading from a storing archive");
    CFrameStateRecord read;
    read.placement.length = CWindowPlacement::kLength;
    read.placement.flags = ar.ReadDWord();
    read.placement.showCmd = ar.ReadDWord();
    read.placement.minX = ar.ReadInt();
    read.placement.minY = ar.ReadInt();
    read.placement.maxX = ar.ReadInt();
    read.placement.maxY = ar.ReadInt();
    read.placement.left = ar.ReadInt();
    read.placement.top = ar.ReadInt();
    read.placement.right = ar.ReadInt();
    read.placement.bottom = ar.ReadInt();
    read.documentPath = ar.ReadString(kStringCodePage);
    read.documentClass = ar.ReadString(kStringCodePage);
    read.frameClass = ar.ReadString(kStringCodePage);
    read.viewClass = ar.ReadString(kStringCodePage);
    read.saveSplitterState = ar.ReadDWord() != 0;
    const std::uint32_t count = ar.ReadCount();
    // Must come before the reserve: with 160 bytes left at most 10 states can follow, so a damaged
    // count fails here and not in a huge allocation.
    ar.CheckCount(count, kSplitterStateBytes);
    read.splitterStates.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CSplitterColRowState state;
        const std::uint32_t kind = ar.ReadDWord();
        // Throws while the values are still in the local record, so the object keeps its old
        // placement, names and splitter states.
        if (kind > 1)
            throw CArchiveException(CArchiveException::badFormat, "frame state: bad splitter state kind");
        state.isRow = kind == 0;
        state.index = ar.ReadInt();
        state.size = ar.ReadInt();
        state.minSize = ar.ReadInt();
        read.splitterStates.push_back(state);
    }
    // Only a complete record replaces what the object held.
    placement = read.placement;
    documentPath = std::move(read.documentPath);
    documentClass = std::move(read.documentClass);
    frameClass = std::move(read.frameClass);
    viewClass = std::move(read.viewClass);
    saveSplitterState = read.saveSplitterState;
    splitterStates = std::move(read.splitterStates);
}
