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

// Test helpers (a test database, a test server, a component mounted for a
// test) carry these names; product code never imports them.
const aidesDeTest = {
  group: ['**/*DeTest', '**/*PourEssai', '**/outilsTest*'],
  message: 'Une aide de test ne sert qu’aux tests.',
};

// web/ui in layers, bottom to top: the shared parts (commun/, navigation/,
// the shell context); the parts several screens are built with (apercu/, the
// document preview and actions; formulaire/, the record form); the screens;
// the shell and App.tsx, which compose them. A folder imports the layers
// below it and the layers below web/ui, never a folder of its own layer or
// above it.
const PARTIES_UI = ['apercu', 'formulaire'];
const ECRANS_UI = ['aide', 'conflits', 'ecrans', 'equipe', 'formation', 'module', 'rejoindre'];
function chemins(dossiers) {
  return dossiers.flatMap((d) => [`../${d}`, `../${d}/**`, `../../${d}`, `../../${d}/**`, `../../../${d}/**`]);
}
function zone(fichiers, interdits, message) {
  return {
    files: fichiers,
    ignores: ['**/*.test.{ts,tsx}', '**/*PourEssai.tsx'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', { patterns: [aidesDeTest, { group: chemins(interdits), message }] }] },
  };
}
const zonesUi = [
  zone(
    ['web/ui/commun/**/*.{ts,tsx}', 'web/ui/navigation/**/*.{ts,tsx}', 'web/ui/contexteShell.ts'],
    [...PARTIES_UI, ...ECRANS_UI, 'shell'],
    'Les parties partagées de web/ui ne dépendent d’aucun écran.',
  ),
  ...PARTIES_UI.map((partie) =>
    zone([`web/ui/${partie}/**/*.{ts,tsx}`], [...PARTIES_UI.filter((p) => p !== partie), ...ECRANS_UI, 'shell'], `web/ui/${partie} n'importe que commun/, navigation/ et les couches sous web/ui.`),
  ),
  ...ECRANS_UI.map((ecran) =>
    zone([`web/ui/${ecran}/**/*.{ts,tsx}`], [...ECRANS_UI.filter((e) => e !== ecran), 'shell'], `web/ui/${ecran} n'importe aucun autre écran ni le shell.`),
  ),
  {
    files: ['web/ui/shell/**/*.{ts,tsx}', 'web/ui/App.tsx', 'web/main.tsx'],
    ignores: ['**/*.test.{ts,tsx}'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', { patterns: [aidesDeTest] }] },
  },
];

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
    ignores: ['**/*.test.ts', '**/*DeTest.ts', '**/outilsTest*.ts'],
    rules: { '@typescript-eslint/no-restricted-imports': ['error', { patterns: [...interditsSousEcrans.patterns, aidesDeTest] }] },
  },
  ...zonesUi,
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
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // Write transactions are opened in one place (web/engine/base.ts), with the options every
    // write needs (strict durability): no other 'readwrite', no shortcut write on a database.
    files: ['web/**/*.{ts,tsx}'],
    ignores: ['web/engine/base.ts', '**/*.test.{ts,tsx}', '**/*DeTest.ts'],
    rules: {
      'no-restricted-syntax': [
        'error',
        { selector: "Literal[value='readwrite']", message: 'Transaction d’écriture : passer par enTransaction / transactionEcriture (web/engine/base.ts).' },
        {
          selector: "CallExpression[callee.property.name=/^(put|add|delete|clear)$/][callee.object.type='MemberExpression'][callee.object.property.name='db']",
          message: 'Écriture directe sur la base : passer par enTransaction (web/engine/base.ts).',
        },
        {
          selector: "CallExpression[callee.property.name=/^(put|add|delete|clear)$/][callee.object.name='db']",
          message: 'Écriture directe sur la base : passer par enTransaction (web/engine/base.ts).',
        },
      ],
    },
  },
  {
    // A promise nobody awaits or catches loses its failure: type-aware check.
    files: ['web/**/*.{ts,tsx}'],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: { '@typescript-eslint/no-floating-promises': 'error' },
  },
);
