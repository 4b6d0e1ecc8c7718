#pragma once

#include "audio/QPcmPlayer.h"

#include <QBuffer>

// Collects what the player pushes; the test decides how much room the output has.
class FakePcmOutput : public QPcmOutput
{
public:
    explicit FakePcmOutput(bool *destroyed = nullptr)
        : m_destroyed(destroyed)
    {
        m_buffer.open(QIODevice::WriteOnly);
    }
    ~FakePcmOutput() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    QIODevice *device() override { return &m_buffer; }
    int bytesFree() const override { return free; }
    QByteArray written() const { return m_buffer.data(); }

    int free = 16384;

private:
    QBuffer m_buffer;
    bool *m_destroyed;
};
