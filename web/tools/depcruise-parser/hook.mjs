// dependency-cruiser reads TypeScript through the compiler's JavaScript API, which TypeScript 7 no longer
// ships. Loaded with `node --import`, this hands it the TypeScript 5.9 of this folder instead, used only to
// read imports; the page itself is still checked and built by TypeScript 7.
import { createRequire, register } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const typescriptDir = path.dirname(require.resolve('typescript/package.json'));
const fromCruiser = (file) =>
  typeof file === 'string' && file.includes(`${path.sep}dependency-cruiser${path.sep}`);
const isTypescript = (request) => request === 'typescript' || request.startsWith('typescript/');
const ours = (request) => path.join(typescriptDir, request.slice('typescript'.length));

// The version check and the compiler's own modules are loaded with require().
const Module = require('node:module');
const resolveFilename = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  const wanted = fromCruiser(parent?.filename) && isTypescript(request) ? ours(request) : request;
  return resolveFilename.call(this, wanted, parent, ...rest);
};

// The compiler itself is loaded with import().
const hooks = `
  const ours = ${JSON.stringify(pathToFileURL(require.resolve('typescript')).href)};
  export async function resolve(specifier, context, next) {
    const fromCruiser = (context.parentURL ?? '').includes('/dependency-cruiser/');
    return next(fromCruiser && specifier === 'typescript' ? ours : specifier, context);
  }`;
register(`data:text/javascript,${encodeURIComponent(hooks)}`);
