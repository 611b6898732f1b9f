// Pictures drawn from the manifest's art lines: emoji icons, our SVG templates and other
// pictures of the pack, layered and rendered with librsvg and cairo. The line format is
// described at the top of assets/manifest.txt.
#pragma once

#include <string>
#include <vector>

#include "assets/generator.h"

namespace assetgen {

// Where icons ("icon:NAME" -> emojiDir/NAME.svg) and templates ("tpl:PATH" ->
// templateDir/PATH.svg) are read from. Call once before drawing.
void setArtSources(const std::string& emojiDir, const std::string& templateDir);

// Sets up the renderer's text machinery once, before threads draw; false when it cannot.
bool warmUpText();

// Draws the entry's art lines into straight-alpha RGBA bytes (width * height * 4). A missing
// icon or template, a template error or a bad word fails with a message naming it.
bool renderArt(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
               std::string& error);

// The colour parameters that change nothing: for every series (the files of one manifest
// line) and every colour parameter of its template layers, the parameter must change that
// layer's pixels in at least one file. One message a fault, naming the art line; drawn on
// `threads` threads.
std::vector<std::string> inertColourParameters(const std::vector<Entry>& all, unsigned threads);

// The icon and template files and the other pictures an entry's art reads, so that a rebuild
// can tell whether the picture changed.
std::vector<std::string> artFiles(const Entry& e);
std::vector<std::string> artRefs(const Entry& e);

}  // namespace assetgen
