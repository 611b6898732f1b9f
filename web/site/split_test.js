// Where each file of the pack goes, from what the game looked for: run by CTest with Node's
// own test runner (node --test web/site/split_test.js).
'use strict';
const assert = require('node:assert');
const test = require('node:test');
const {assign, partOrder, levelNeeds} = require('./split');

// A small pack: what the main screen starts with, the menus, two levels and a file both use.
const levels = new Map([
  [1, new Set(['Girl_HandSpa_Bg.jpg', 'fire.png', 'tap.mp3', 'Girl_HandSpa_Tool_1.png'])],
  [8, new Set(['Girl_LegSpa_Bg.jpg', 'fire.png', 'tap.mp3', 'Girl_HandSpa_Tool_1.png'])],
]);
const walk = {
  start: new Set(['MainScreen_Bg.jpg', 'Music.mp3', 'tap.mp3']),
  menus: new Set(['LevelScreen_Bg.jpg', 'Girl_Purse_Decoration_Bg.jpg', 'tap.mp3']),
  levels,
  late: new Set(['Music.mp3']),
};

test('each file goes to the first part that needs it', () => {
  const cases = [
    ['MainScreen_Bg.jpg', 'start'],            // on the main screen as it starts
    ['tap.mp3', 'start'],                      // ... even where the menus and levels use it too
    ['Music.mp3', 'music'],                    // asked for at the start, heard from the first tap
    ['LevelScreen_Bg.jpg', 'menus'],
    ['Girl_Purse_Decoration_Bg.jpg', 'menus'],  // a level's name, but the loading screens' cover
    ['fire.png', 'shared'],                    // two levels
    ['Girl_HandSpa_Tool_1.png', 'shared'],     // one level's name, but two levels use it
    ['Girl_HandSpa_Bg.jpg', 'level-1'],
    ['Girl_LegSpa_Bg.jpg', 'level-8'],
    ['Girl_HandSpa_Item_9.png', 'level-1'],    // no script tried it: its name says whose it is
    ['Girl_HandNail_Spa_Nail.png', 'level-2'],  // the longest name that fits wins
    ['Boy_Face_DressUp_Hat.png', 'level-17'],
    ['Album_Frame.png', 'menus'],              // nobody's name: a screen without a loading screen
  ];
  const parts = assign({files: cases.map(([name]) => name), ...walk});
  for (const [name, part] of cases) assert.strictEqual(parts.get(name), part, name);
});

test('parts come in the order a child meets them, and a level waits for its own and the shared',
     () => {
  const parts = assign({files: ['MainScreen_Bg.jpg', 'Music.mp3', 'LevelScreen_Bg.jpg',
                                'fire.png', 'Girl_LegSpa_Bg.jpg', 'Girl_HandSpa_Bg.jpg'], ...walk});
  assert.deepStrictEqual(partOrder(parts),
                         ['start', 'menus', 'music', 'shared', 'level-1', 'level-8']);
  const needs = levelNeeds(parts);
  assert.deepStrictEqual(needs['level-1'], ['shared', 'level-1']);
  assert.deepStrictEqual(needs['level-8'], ['shared', 'level-8']);
  // A level with no files of its own waits for the shared part alone.
  assert.deepStrictEqual(needs['level-5'], ['shared']);
});
