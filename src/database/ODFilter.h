// Filter files: stored lists of record numbers that restrict a data file to a subset.
#pragma once

#include "core/GeneralTypes.h"
#include "database/ODFTypes.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace pimoli {

inline constexpr uint16_t FilterFileID = 56511;

// Stored form (little-endian, packed): u16 ftiID 56511, u32 ftiQuantity, then ftiQuantity u32
// entries; valid only when the size is exactly 6 + 4 x ftiQuantity.
class TODFFilter : public TObject {
public:
    static std::unique_ptr<TODFFilter> Create(const QString& Pathname); // write mode, into a file
    static std::unique_ptr<TODFFilter> CreateMemory();                  // write mode, in memory
    static std::unique_ptr<TODFFilter> Open(const QString& Pathname);   // read mode
    ~TODFFilter() override;

    bool Write(uint32_t i);  // false when refused (not counted)
    bool Finish();           // false when the header could not be written
    virtual uint32_t RecordAt(uint32_t i) const;
    int State() const { return FState; }
    uint32_t Quantity() const { return Header.ftiQuantity; }
    uint32_t Written() const { return Count; }

    // Keeping the entries naming the same numbers when the numbers below them change: after a
    // number was inserted before Num (entries from Num on grow by 1, and Num goes in at
    // APosition when that is not 0), and after the number Num was taken out (its entries go,
    // later numbers shrink by 1). A filter read from a file is first taken into memory.
    bool NumberInserted(uint32_t Num, uint32_t APosition);
    bool NumberRemoved(uint32_t Num);

private:
    TODFFilter() = default;
    bool Edit(const std::function<void(std::vector<uint32_t>&)>& Change);
    bool WriteHeader();

    std::unique_ptr<QIODevice> Handle;
    QByteArray FMemory;
    uint32_t Count = 0;
    uint8_t FMode = 0;
    int FState = -1;
    TFilterInfo Header{FilterFileID, 0};
};

} // namespace pimoli
