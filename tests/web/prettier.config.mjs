// Prettier's layout for the project's JavaScript, as near the C++ side's (100 columns,
// two spaces) and the files' own habits as it allows; `./dev lint` checks it.
export default {
  printWidth: 100,
  singleQuote: true,
  bracketSpacing: false,
  arrowParens: 'avoid',
  trailingComma: 'all',
};
