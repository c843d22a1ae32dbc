// The numbers the page's script and the program pass each other, as each side names
// them: the page's frozen objects (window/web/page/constants.js) read against the C++
// enums and constants they stand for, so that one side changed alone fails here rather
// than sending an event to the wrong handler. No browser: both sides are read as text.
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {createContext, runInContext} from 'node:vm';

const top = join(dirname(fileURLToPath(import.meta.url)), '../..');
const read = path => readFileSync(join(top, path), 'utf8');

// The page's object `name`, from the script as the browser runs it.
const page = createContext({});
runInContext(read('window/web/page/constants.js'), page);
const pageObject = name => runInContext(name, page);

// The name a C++ constant has on the page: kLeftButton with the suffix Button is left.
const pageName = (cppName, prefix, suffix) => {
  const bare = cppName.slice(1 + prefix.length, cppName.length - suffix.length);
  return bare[0].toLowerCase() + bare.slice(1);
};

const withoutComments = text => text.replace(/\/\/[^\n]*/g, '');

// The enumerators of `enumName` in `text`, each with the number it must be given.
function cppEnum(text, enumName) {
  const body = new RegExp(`enum\\s+(?:class\\s+)?${enumName}\\b[^{]*\\{([^}]*)\\}`).exec(
    withoutComments(text),
  );
  assert.ok(body, `no enum ${enumName}`);
  return body[1]
    .split(',')
    .map(part => part.trim())
    .filter(part => part !== '')
    .map(part => {
      const match = /^(k\w+)\s*=\s*(-?\d+)$/.exec(part);
      assert.ok(match, `${enumName}: "${part}" is not given its number, as the page's side needs`);
      return [match[1], Number(match[2])];
    });
}

// The `int` constants of `text` whose names start with `k` and `prefix`.
function cppConstants(text, prefix) {
  const pattern = new RegExp(`constexpr\\s+int\\s+(k${prefix}\\w+)\\s*=\\s*(-?\\d+)\\s*;`, 'g');
  return [...withoutComments(text).matchAll(pattern)].map(m => [m[1], Number(m[2])]);
}

const sides = [
  {page: 'SFEvent', file: 'window/web/page_events.h', enumName: 'PageEvent'},
  {page: 'SFKey', file: 'window/web/page_events.h', enumName: 'PageKey'},
  {page: 'SFButton', file: 'window/input_router.h', enumName: 'ButtonBits', suffix: 'Button'},
  {page: 'SFShift', file: 'window/input_router.h', enumName: 'ShiftBits', suffix: 'Key'},
  {page: 'SFDecode', file: 'frames/decode_browser.cpp', enumName: 'BrowserDecode'},
  {page: 'SFExit', file: 'window/exit_codes.h', prefix: 'Exit'},
];

for (const {page: name, file, enumName, prefix = '', suffix = ''} of sides) {
  test(`the page's ${name} names the numbers of ${enumName ?? 'k' + prefix + '*'} in ${file}`, () => {
    const text = read(file);
    const cpp = enumName ? cppEnum(text, enumName) : cppConstants(text, prefix);
    assert.ok(cpp.length > 0, `nothing found in ${file}`);
    const expected = Object.fromEntries(
      cpp.map(([cppName, value]) => [pageName(cppName, prefix, suffix), value]),
    );
    const object = pageObject(name);
    assert.ok(Object.isFrozen(object), `${name} can be changed at run time`);
    assert.deepEqual({...object}, expected);
  });
}
