// ESLint's recommended rules over the project's JavaScript, run from the top of the
// tree (`npx --prefix tests/web eslint --config tests/web/eslint.config.mjs`, as
// `./dev lint` does), where the files below are.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    // Node's test runner, puppeteer and the local servers.
    files: ['tests/web/**/*.mjs', 'bench/web/**/*.mjs', 'window/web/**/*.mjs'],
    languageOptions: {sourceType: 'module', globals: {...globals.node}},
  },
  {
    // The page's half of the backend: plain scripts put ahead of emscripten's runtime
    // and sharing its scope, whose C++ half reaches SFPage by name. Each names what it
    // takes from the others in a global comment.
    files: ['window/web/page/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        // What emscripten's runtime declares in that scope.
        Module: 'writable',
        ...Object.fromEntries(
          [
            'HEAPU8',
            'HEAP32',
            'HEAPF64',
            'stringToUTF8',
            'lengthBytesUTF8',
            'locateFile',
            'abort',
            'addRunDependency',
            'removeRunDependency',
          ].map(name => [name, 'readonly']),
        ),
      },
    },
  },
  {
    // Code that puppeteer runs inside the page.
    files: ['tests/web/**/*.mjs', 'bench/web/**/*.mjs'],
    languageOptions: {globals: {...globals.browser}},
  },
];
