import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';

const interditsMoteur = {
  paths: [
    { name: 'react', message: 'web/engine ne dépend pas de React.' },
    { name: 'react-dom', message: 'web/engine ne dépend pas de React.' },
  ],
  patterns: [
    { group: ['react/*', 'react-dom/*'], message: 'web/engine ne dépend pas de React.' },
    { group: ['**/ui', '**/ui/*', '**/ui/**'], message: "web/engine n'importe rien de web/ui." },
    { group: ['**/documents', '**/documents/*', '**/documents/**'], message: "web/engine n'importe rien de web/documents." },
  ],
};

// The layers below the screens never reach up into them.
const interditsSousEcrans = {
  patterns: [{ group: ['**/ui', '**/ui/*', '**/ui/**'], message: "Cette couche n'importe rien de web/ui." }],
};

export default tseslint.config(
  { ignores: ['dist/**', 'build/**', 'node_modules/**', 'host/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      'no-console': ['error', { allow: ['error'] }],
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },
  {
    files: ['web/engine/**/*.ts'],
    rules: {
      'no-restricted-imports': ['error', interditsMoteur],
      '@typescript-eslint/no-restricted-imports': ['error', { ...interditsMoteur, paths: interditsMoteur.paths.map((p) => ({ ...p, allowTypeImports: false })) }],
    },
  },
  {
    files: ['web/documents/**/*.ts', 'web/preferences/**/*.ts', 'web/collaboration/**/*.ts', 'web/access/**/*.ts', 'web/bridge/**/*.ts'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', interditsSousEcrans] },
  },
  {
    files: ['e2e/**', 'bench/**', 'tools/**', '*.config.*'],
    languageOptions: { globals: { ...globals.node } },
    // Page-side code evaluated by the browser is typed loosely on purpose.
    rules: { 'no-console': 'off', '@typescript-eslint/no-explicit-any': 'off' },
  },
  {
    files: ['web/**'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
    },
  },
);
