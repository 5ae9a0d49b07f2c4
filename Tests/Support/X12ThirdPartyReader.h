// Reads an X12 interchange that this program wrote with an independent X12
// parser (the npm package node-x12, strict mode: segment counts and control
// numbers of the envelopes must agree), so tests check what another reader
// makes of the file rather than what our own code meant to write.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TX12ReadSegment
{
    QString Tag;
    QStringList Elements; // Elements[0] is the first element after the tag
    QString Element(int AIndex) const { return AIndex >= 1 && AIndex <= Elements.size() ? Elements.at(AIndex - 1) : QString(); }
};

struct TX12ReadInterchange
{
    QString Error; // the reader's complaint; empty when it read the file
    TX12ReadSegment ISA, IEA;
    struct TGroup
    {
        TX12ReadSegment GS, GE;
        struct TSet
        {
            TX12ReadSegment ST, SE;
            std::vector<TX12ReadSegment> Segments; // between ST and SE
        };
        std::vector<TSet> Sets;
    };
    std::vector<TGroup> Groups;
};

TX12ReadInterchange ReadX12ThirdParty(const QString &AInterchange);
