// How the browser's pack is cut into parts, each one file to download: what the main screen
// shows as it starts ("start", before the first frame), what the other menus need ("menus",
// right after it: the page holds the first taps until it has come), the music (nothing is
// heard before the first tap anyway), what more than one level needs ("shared"), and one part
// a level. Which screen needs which file the game itself says: the names it looked for (the QA
// port's `dump files`) as it started, while a script walked the menus and while each level's
// script played that level.
'use strict';

// The activity a file belongs to when no script looked for it (an item no script tried on), by
// the start of its name; the longest start that fits wins.
const kLevelPrefixes = [
  [1, 'Girl_HandSpa'], [2, 'Girl_HandNail_Spa'], [3, 'Girl_Face_Spa'], [4, 'Girl_HairSpa'],
  [5, 'Girl_FullLegSpa'], [6, 'Girl_HandNail_Decoration'], [7, 'Girl_BackSpa'],
  [8, 'Girl_LegSpa'], [9, 'Girl_MakeUp'], [10, 'PuzzleView'], [11, 'Shoes'],
  [12, 'Girl_Purse_Decoration'], [13, 'Girl_DressUp'], [14, 'Room_Cleaning'],
  [15, 'Room_Decoration'], [16, 'Boy_FaceSpa'], [17, 'Boy_Face_DressUp'], [18, 'Boy_DressUp'],
].sort((a, b) => b[1].length - a[1].length);
const kLevelCount = 18;

function levelPart(level) { return `level-${level}`; }

// The part of each file. `files`: every name of the pack; `start`: the names the main screen
// looked for as it started; `menus`: the names the menus looked for; `levels`: level number ->
// the names its script looked for; `late`: names looked for at the start that may come after
// the first frame. A file no script looked for and whose name is no activity's is the menus'
// (the album's pictures for photos, the parents' gate): a screen without a loading screen never
// waits, so nothing it may show is left for later.
function assign({files, start, menus, levels, late}) {
  const parts = new Map();
  for (const name of files) {
    let part;
    if (late.has(name)) {
      part = 'music';
    } else if (start.has(name)) {
      part = 'start';
    } else if (menus.has(name)) {
      part = 'menus';
    } else {
      const askedBy = [...levels.keys()].filter((level) => levels.get(level).has(name));
      if (askedBy.length > 1) {
        part = 'shared';
      } else if (askedBy.length === 1) {
        part = levelPart(askedBy[0]);
      } else {
        const match = kLevelPrefixes.find(([, prefix]) => name.startsWith(prefix));
        part = match ? levelPart(match[0]) : 'menus';
      }
    }
    parts.set(name, part);
  }
  return parts;
}

// The parts in the order they are downloaded: the start, the menus, the music, then the levels
// in the order a child meets them on the level screen's row (left to right), after the shared
// part that every level needs. Only parts that hold a file are named.
function partOrder(parts) {
  const held = new Set(parts.values());
  const order = ['start', 'menus', 'music', 'shared'];
  for (let level = 1; level <= kLevelCount; level++) order.push(levelPart(level));
  return order.filter((part) => held.has(part));
}

// What each level waits for on its loading screen: the shared part and its own.
function levelNeeds(parts) {
  const held = new Set(parts.values());
  const needs = {};
  for (let level = 1; level <= kLevelCount; level++) {
    needs[levelPart(level)] = ['shared', levelPart(level)].filter((part) => held.has(part));
  }
  return needs;
}

module.exports = {assign, partOrder, levelNeeds, levelPart, kLevelCount};
