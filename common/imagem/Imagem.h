#pragma once
// The image routines of the general module: the kind of an image told from its first bytes, and
// an image fitted into a box on a background colour, written back as JPEG. Streams are the
// caller's; both routines read from the stream's current position.

#include <QString>

#include "platform/graphics/Colors.h"

class QIODevice;

namespace Imagem {

enum TTipoImagem { tiNenhum = 0, tiBMP = 1, tiGIF = 2, tiJPEG = 3, tiPNG = 4 };

// The kind by the published file signatures; the stream's position is kept.
TTipoImagem IdentificaTipoImagem(QIODevice &Stream);

// Reads an image of the kind Tipo (tiNenhum: told from its bytes) from Entrada and writes to
// Saida a Largura x Altura JPEG (quality 80) on the background Fundo: an image larger than the box
// in either direction is reduced, keeping its proportions, until it fits whole, and then, like a
// smaller one at its own size, centred on the background (offsets rounded down). False, with nothing written, when the
// kind is not recognised; an image that cannot be decoded raises runtime::Exception.
bool RedimensionaImagem(QIODevice &Entrada, QIODevice &Saida, int Largura, int Altura, graphics::TColor Fundo,
                        TTipoImagem Tipo = tiNenhum);

}  // namespace Imagem
