#pragma once

#include <QByteArray>
#include <QString>

class TFontFaces;

// Mends the text maps (ToUnicode CMaps) of a PDF file as QPdfWriter writes
// it, so that a reader extracts, searches and copies each character the
// pages show as itself.
//
// A PDF names the glyphs it draws, not the characters; each font carries a
// map from its glyphs to the characters they stand for. Where the font maps
// several characters to one glyph, Qt names the glyph after the lowest of
// them. A CJK font draws an ideograph and its radical with one glyph, and
// the radicals (U+2E80-U+2FDF) come first: "力值" was written as "⼒值"
// (U+2F12), "车" as "⻋". So every glyph that its face gives more than one
// character is named again: after a character of shown (the text the pages
// show) among them, else after the lowest that is not a radical; a unified
// ideograph wins over a radical that the page shows too. Without the face,
// a radical is named after the ideograph it stands for in Unicode.
//
// The new maps are appended as an update of the file (new versions of those
// objects, a cross-reference section and a trailer); the pages are left as
// they are. A file whose structure is not QPdfWriter's plain one (cross-
// reference streams, earlier updates, encryption) is returned unchanged, and
// so is a map that is not a plain stream of two-byte codes; either is said
// in the program's log (qWarning), naming fileName.
QByteArray MendPdfTextMaps(const QByteArray& pdf, const QString& shown, TFontFaces& faces,
                           const QString& fileName = {});
