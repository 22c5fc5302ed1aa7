// Character files for the character tests, written by the project's own writer: one solid
// picture per frame (its colour tells the frame apart), gestures described as a table.
#pragma once

#include "core/XQDibObj.h"
#include "objects/motion/DibChar.h"

#include <QBuffer>
#include <QImage>

#include <memory>
#include <vector>

namespace pimoli::test {

inline QRgb FrameColour(int Gesture, int Frame) { return qRgb(30 + 40 * (Gesture % 6), 20 + 60 * (Frame % 4), 200 - 25 * (Gesture % 7)); }

// A W x H picture of one colour; Hole makes the top-left pixel transparent.
inline std::unique_ptr<TDibObject> SolidPicture(QRgb Colour, int W, int H, bool Hole = false)
{
    auto* image = new QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    image->fill(Colour);
    if (Hole) image->setPixel(0, 0, 0);
    auto dib = std::make_unique<TDibObject>(true);
    dib->AssignBitmap(image, true);
    dib->CreateAlphaBuffer();
    return dib;
}

// One gesture of the table: name, style, lead-in, chained name, return flag, frame timings and
// offsets.
struct TGestureSpec {
    const char* Name;
    uint8_t Style = 0;
    const char* Prev = "";
    const char* Next = "";
    bool EnableReturn = false;
    std::vector<uint32_t> Durings{1, 1, 1};
    int Dx = 0;
    int Dy = 0;
};

// Builds the file's bytes; keeps the pictures it wrote so a test can compare with them.
class TCharacterBuilder {
public:
    int W = 4, H = 3;
    bool Hole = false; // every frame's top-left pixel transparent (1.0 / 2.0)

    QByteArray Build(const std::vector<TGestureSpec>& Specs, uint32_t Version = CharVersion2)
    {
        std::vector<TCharGestureSource> sources;
        for (size_t g = 0; g < Specs.size(); ++g) {
            const TGestureSpec& s = Specs[g];
            TCharGestureSource src;
            src.Name = QString::fromLatin1(s.Name);
            src.Style = s.Style;
            src.PrevGes = QString::fromLatin1(s.Prev);
            src.NextGes = QString::fromLatin1(s.Next);
            src.EnableReturn = s.EnableReturn;
            const int n = int(s.Durings.size());
            if (Version >= CharVersion3) {
                auto strip = std::make_unique<TDibObject>(true);
                auto* image = new QImage(W * std::max(n, 1), H, QImage::Format_ARGB32_Premultiplied);
                for (int i = 0; i < n; ++i)
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x) image->setPixel(i * W + x, y, FrameColour(int(g), i));
                strip->AssignBitmap(image, true);
                strip->SetFrameDimension(W, H);
                for (int i = 0; i < n; ++i) strip->AddFrameInfo(QPoint(i * W, 0), QPoint(0, 0), QSize(W, H), QSize(W, H), QString());
                src.Strip = strip.get();
                Pictures.push_back(std::move(strip));
            }
            for (int i = 0; i < n; ++i) {
                TCharFrameSource fr;
                fr.During = s.Durings[size_t(i)];
                fr.Dx = s.Dx;
                fr.Dy = s.Dy;
                if (Version < CharVersion3) {
                    Pictures.push_back(SolidPicture(FrameColour(int(g), i), W, H, Hole));
                    fr.Picture = Pictures.back().get();
                }
                src.Frames.push_back(fr);
            }
            sources.push_back(std::move(src));
        }
        return CharacterFileBytes(QStringLiteral("Kid"), QSize(W, H), sources, Version);
    }

    std::vector<std::unique_ptr<TDibObject>> Pictures;
};

// A player over the bytes (kept in a buffer the player owns).
inline bool LoadBytes(TDibCharacter& Player, const QByteArray& Bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(Bytes);
    buffer->open(QIODevice::ReadOnly);
    return Player.LoadFromDevice(std::move(buffer));
}

} // namespace pimoli::test
