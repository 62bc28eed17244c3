#!/usr/bin/env node
// Makes the installed MP3 encoder's classic script reuse its per-frame work
// arrays, holders and results instead of allocating them anew for every
// frame: the collector's work, not the encoding, was most of its time,
// workers of one page stalled each other on it, and in the window's engine
// the garbage of a few workers grew the page's memory until the system's
// memory pressure stalled the page. Every reused array is zeroed where the
// original took a fresh one, so the frames stay the same bytes. The
// package's own file is kept beside it, for the test that compares the two
// encoders' output; when that copy is lost and the installed file is no
// longer the package's either, the package is installed again.
//
//   node scripts/patch-mp3-encoder.mjs   (run by scripts/install-deps.sh)
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ui = path.join(path.dirname(fileURLToPath(import.meta.url)), '../ui');
const packageDir = path.join(ui, 'node_modules/@breezystack/lamejs');
const encoderFile = path.join(packageDir, 'dist/lamejs.iife.js');
const pristineFile = path.join(packageDir, 'dist/lamejs.iife.pristine.js');
// The file of @breezystack/lamejs 1.2.7 that these edits were written for,
// and what they make of it: the file the build embeds.
const PRISTINE_SHA256 = '0be202ec162aa3042d5c5c4e6288ad326cff8cec7312c2894a0a91ad2f9aeda1';
export const PATCHED_SHA256 = '50e7a4cd5b51bfc76c7bda89f827f0fc11be9252671160c018d2c1433e02427b';

// Scratch value `n` is made once, the first time its place is reached, and
// zeroed at every later use (`reuse`), as a fresh one would be (each object
// here starts at zeros), or given as it was left (`keep`), where its first
// use overwrites all of it. The encoder runs one call at a time to its end,
// and none of these values outlives the call that takes it. The value is
// made in place, so that no closure is made at each use either.
const HELPERS =
  'var Rs=[];function Rc(a){if(ArrayBuffer.isView(a))a.fill(0);else if(Array.isArray(a))for(var i=0;i<a.length;i++)Rc(a[i]);' +
  'else for(var k in a)typeof a[k]=="number"?a[k]=0:typeof a[k]=="object"&&a[k]!==null&&Rc(a[k]);return a}';

let slot = 0;
const body = (make) => (make.includes('return') ? make : `return ${make}`);
const reuse = (make) => {
  const n = slot++;
  return `(Rs[${n}]?Rc(Rs[${n}]):Rs[${n}]=function(){${body(make)}}())`;
};
const keep = (make) => {
  const n = slot++;
  return `(Rs[${n}]||(Rs[${n}]=function(){${body(make)}}()))`;
};
const scratch = (names) => names.map(([name, make]) => `${name}=${reuse(make)}`).join(',');

// [what is found once in the package's file, what replaces it]
const edits = [
  ['var lamejs=function(G1){"use strict";', `var lamejs=function(G1){"use strict";${HELPERS}`],
  // A copy of a granule's state copies into the arrays it has.
  [
    'this.assign=function(z){w.xr=X(z.xr),w.l3_enc=Z(z.l3_enc),w.scalefac=Z(z.scalefac),',
    'this.assign=function(z){w.xr.set(z.xr),w.l3_enc.set(z.l3_enc),w.scalefac.set(z.scalefac),',
  ],
  ['w.table_select=Z(z.table_select),w.subblock_gain=Z(z.subblock_gain),', 'w.table_select.set(z.table_select),w.subblock_gain.set(z.subblock_gain),'],
  ['w.width=Z(z.width),w.window=Z(z.window),', 'w.width.set(z.width),w.window.set(z.window),'],
  ['w.slen=Z(z.slen),w.max_nonzero_coeff', 'w.slen.set(z.slen),w.max_nonzero_coeff'],
  // The port's copy between arrays, called with every kind of array, read
  // each number through a generic access that boxed it; typed arrays that
  // are not the same one are copied as a block, a whole one without a view.
  [
    '$1.arraycopy=function(w,Z,X,z,u0){for(var j=Z+u0;Z<j;)X[z++]=w[Z++]}',
    '$1.arraycopy=function(w,Z,X,z,u0){if(w!==X&&ArrayBuffer.isView(w)&&ArrayBuffer.isView(X))X.set(Z===0&&u0===w.length?w:w.subarray(Z,Z+u0),z);else for(var j=Z+u0;Z<j;)X[z++]=w[Z++]}',
  ],
  // Sums and flags of the hearing model's thirds: the index l0/3 is whole
  // for one l0 in three, and the port's writes at the others went to
  // fractional property names that nothing reads; they are left out.
  ['x1[1+l0/3]+=a1,', 'l0%3==0&&(x1[1+l0/3]+=a1),'],
  ['l0<12;l0++)Q0[l0/3]==0&&D1[l0]>pa&&', 'l0<12;l0++)l0%3==0&&Q0[l0/3]==0&&D1[l0]>pa&&'],
  // The work arrays of one frame, of its hearing model, its filter bank, its
  // quantization loops and its Huffman table choice.
  [
    'b=z([2,2]);b[0][0]=new A,b[0][1]=new A,b[1][0]=new A,b[1][1]=new A;var a=z([2,2]);a[0][0]=new A,a[0][1]=new A,a[1][0]=new A,a[1][1]=new A;',
    `b=${reuse('var b=z([2,2]);b[0][0]=new A,b[0][1]=new A,b[1][0]=new A,b[1][1]=new A;return b')};var a=${reuse('var a=z([2,2]);a[0][0]=new A,a[0][1]=new A,a[1][0]=new A,a[1][1]=new A;return a')};`,
  ],
  [
    'a0=f1([2,r0.BLKSIZE]),m0=f1([2,3,r0.BLKSIZE_s]),N0=g0(r0.CBANDS+1),n0=g0(r0.CBANDS+1),L0=g0(r0.CBANDS+2),',
    `${scratch([['a0', 'f1([2,r0.BLKSIZE])'], ['m0', 'f1([2,3,r0.BLKSIZE_s])'], ['N0', 'g0(r0.CBANDS+1)'], ['n0', 'g0(r0.CBANDS+1)'], ['L0', 'g0(r0.CBANDS+2)']])},`,
  ],
  [
    'X0=f1([2,576]),K0,o1=w1(r0.CBANDS+2),J0=w1(r0.CBANDS+2);',
    `${scratch([['X0', 'f1([2,576])']])},K0,${scratch([['o1', 'w1(r0.CBANDS+2)'], ['J0', 'w1(r0.CBANDS+2)']])};`,
  ],
  [
    'Va=g0(r0.CBANDS),Oa=g0(r0.CBANDS),Q0=[0,0,0,0],Ca=g0(r0.HBLKSIZE),Fa=f1([3,r0.HBLKSIZE_s])',
    `${scratch([['Va', 'g0(r0.CBANDS)'], ['Oa', 'g0(r0.CBANDS)']])},Q0=[0,0,0,0],${scratch([['Ca', 'g0(r0.HBLKSIZE)'], ['Fa', 'f1([3,r0.HBLKSIZE_s])']])}`,
  ],
  ['for(var i=u0(18),L=-f0/4', `for(var ${scratch([['i', 'u0(18)']])},L=-f0/4`],
  ['var Q=X.internal_flags,D=ma(w2.SFBMAX),g=ma(576),', `var Q=X.internal_flags,${scratch([['D', 'ma(w2.SFBMAX)'], ['g', 'ma(576)']])},`],
  // The noise result of each trial in the loop below stays a fresh object:
  // taken from two reused ones, the loop ran a third slower in Chromium's
  // workers.
  [
    'var x=R.internal_flags,H=new ya,p=Z1(576),B=Z1(wa.SFBMAX),I=new we,v0,b=new G2,',
    `var x=R.internal_flags,H=${keep('new ya')},${scratch([['p', 'Z1(576)'], ['B', 'Z1(wa.SFBMAX)']])},I=${reuse('new we')},v0,${scratch([['b', 'new G2']])},`,
  ],
  // Holders of one number that a call fills in.
  ['var A0=new a(T);', `var A0=${keep('new a(0)')};A0.s=T;`],
  ...['Y<n){var q=new m(T);i.table_select[2]', '0<f){var q=new m(T);i.table_select[0]', 'f<Y){var q=new m(T);i.table_select[1]'].map((find) => [
    find,
    find.replace('var q=new m(T);', `var q=${keep('new m(0)')};q.bits=0|T;`),
  ]),
  // The partition table of a granule is one of the encoder's constant
  // tables, which nothing writes: a copy of its reference is enough.
  ['w.sfb_partition_table=z.sfb_partition_table.slice(0),', 'w.sfb_partition_table=z.sfb_partition_table,'],
  // The hearing model's per-channel sums and attack flags.
  ['t1=g0(12),x1=[0,0,0,0],D1=g0(12),', `${scratch([['t1', 'g0(12)'], ['x1', 'new Float64Array(4)'], ['D1', 'g0(12)']])},`],
  ['Q0=[0,0,0,0],Ca=', `${scratch([['Q0', 'new Float64Array(4)']])},Ca=`],
  ['W=w1(2),M0=w1(2),', `${scratch([['W', 'w1(2)'], ['M0', 'w1(2)']])},`],
  [
    'var s=new D,r=i.l3_enc,n=z(7+15+1),f=z(7+15+1),Y=z(7+15+1),J=z(7+15+1);',
    `var s=${keep('new D')},r=i.l3_enc,${scratch([['n', 'z(7+15+1)'], ['f', 'z(7+15+1)'], ['Y', 'z(7+15+1)'], ['J', 'z(7+15+1)']])};`,
  ],
  // The hearing model's spreading of each partition's energy, a loop of
  // calls that pass and return numbers, in a function of its own: within the
  // model's one large function they were not inlined, and each call boxed
  // its numbers.
  [
    'for(var p1=$.s3ind[B0][0],Ce=N0[p1]*p[o1[p1]],V1=$.s3_ll[P0++]*Ce;++p1<=$.s3ind[B0][1];)Ce=N0[p1]*p[o1[p1]],V1=a(V1,$.s3_ll[P0++]*Ce,p1,p1-B0,$,0);',
    'var V1=Rm($,B0,P0,N0,o1);P0+=$.s3ind[B0][1]-$.s3ind[B0][0]+1;',
  ],
  [
    'return v*I[G]}var S=[1.33352',
    'return v*I[G]}function Rm($,B0,P0,N0,o1){for(var p1=$.s3ind[B0][0],Ce=N0[p1]*p[o1[p1]],V1=$.s3_ll[P0++]*Ce;++p1<=$.s3ind[B0][1];)Ce=N0[p1]*p[o1[p1]],V1=a(V1,$.s3_ll[P0++]*Ce,p1,p1-B0,$,0);return V1}var S=[1.33352',
  ],
  // The per-frame values of the encoding of one frame: lists of the
  // channels' buffers (set before each use) and of the granules' energies,
  // ratios and block types (which start at zeros, the ratios at one half).
  [
    'var S,L=[null,null],V=l.internal_flags,N=j([2,4]),P=[.5,.5],E=[[0,0],[0,0]],i=[[0,0],[0,0]],s,r,n;',
    `var S,L=${keep('[null,null]')}.fill(null),V=l.internal_flags,${scratch([['N', 'j([2,4])']])},P=${reuse('new Float64Array(2)')}.fill(.5),` +
      `${scratch([['E', '[new Float64Array(2),new Float64Array(2)]'], ['i', '[new Float64Array(2),new Float64Array(2)]']])},s,r,n;`,
  ],
  ['Y=[null,null],J=0,T=Q(2)', `Y=${keep('[null,null]')}.fill(null),J=0,${scratch([['T', 'Q(2)']])}`],
  ['f0=T2(2),A=0,m,O=Q.l3_side,s0=new y2(A);', `${scratch([['f0', 'T2(2)']])},A=0,m,O=Q.l3_side,s0=${keep('new y2(0)')};s0.bits=A;`],
  ['n=Q(2),f,Y=new f0(s),J=K.ResvMaxBits(S,N,Y,E);', `${scratch([['n', 'Q(2)']])},f,Y=${keep('new f0(0)')},J=(Y.bits=s,K.ResvMaxBits(S,N,Y,E));`],
  ['var r=j(2);for(r[0]=0,r[1]=N;', `var r=${keep('j(2)')};for(r[0]=0,r[1]=N;`],
  ['var d=Z1(576);o.sfb_smin=0', `var d=${reuse('Z1(576)')};o.sfb_smin=0`],
  ['var J=j(1);if(J[0]=i.nMusicCRC', `var J=${keep('j(1)')};if(J[0]=i.nMusicCRC`],
  ['!((n=E(i,new P))<0)', `!((n=E(i,${reuse('new P')}))<0)`],
  ['E(i,new P)!=s.ResvSize', `E(i,${reuse('new P')})!=s.ResvSize`],
  // The lists of the input's channels, set before each use.
  ['F0=[null,null];', `F0=${keep('[null,null]')}.fill(null);`],
  ['v=[null,null],h=[null,null];', `v=${keep('[null,null]')}.fill(null),h=${keep('[null,null]')}.fill(null);`],
  ['var y=[null,null],k=0,c=0;', `var y=${keep('[null,null]')}.fill(null),k=0,c=0;`],
  ['var C=new x0;', `var C=${reuse('new x0')};`],
  // The encoded bytes of a call are handed out as a view of the encoder's
  // own buffer, valid until its next call, instead of a copy.
  ['return new Int8Array(d.subarray(0,x))', 'return d.subarray(0,x)'],
  // The bit counts of the scale factors' partitions, and the holders of a
  // Huffman count that the table choice adds to.
  ['i0=z(4),h0=i.scalefac;for(i.preflag', `i0=${keep('z(4)')},h0=i.scalefac;for(i.preflag`],
  ['var i0=0,h0=new m(i0),d0=l(s,0,q,h0);', `var i0=0,h0=${keep('new m(0)')},d0=(h0.bits=0|i0,l(s,0,q,h0));`],
  ['var A0=i0;h0=new m(A0);', 'var A0=i0;h0.bits=0|A0;'],
  ['var d0=new m(h0),x0=l(r,i0,T,d0);', `var d0=${keep('new m(0)')},x0=(d0.bits=0|h0,l(r,i0,T,d0));`],
];

function patched(source) {
  return edits.reduce((text, [find, replace]) => {
    const first = text.indexOf(find);
    if (first < 0 || text.indexOf(find, first + 1) >= 0) throw new Error(`the encoder's file does not hold this once: ${find}`);
    return text.slice(0, first) + replace + text.slice(first + find.length);
  }, source);
}

export const sha256 = (text) => createHash('sha256').update(text).digest('hex');

const isPackageFile = (file) => existsSync(file) && sha256(readFileSync(file)) === PRISTINE_SHA256;

// npm puts a package whose folder is gone back as the lock file has it,
// leaving the rest of the tree as it is.
function reinstallPackage() {
  console.log("The MP3 encoder package's own file is lost; installing the package again...");
  rmSync(packageDir, { recursive: true, force: true });
  execFileSync('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: ui, stdio: 'inherit' });
}

// The package's own file beside the encoder's, taken from the installed
// one while that is still the package's (as a plain npm ci leaves it).
function keepPackageFile() {
  if (isPackageFile(pristineFile)) return;
  if (!isPackageFile(encoderFile)) reinstallPackage();
  if (!isPackageFile(encoderFile)) throw new Error(`${encoderFile} is not the file these edits were written for`);
  copyFileSync(encoderFile, pristineFile);
}

// Changed edits make another file, which the build refuses until its hash is
// the one above.
function main() {
  keepPackageFile();
  const result = patched(readFileSync(pristineFile, 'utf8'));
  const temporary = `${encoderFile}.tmp`;
  writeFileSync(temporary, result);
  renameSync(temporary, encoderFile);
  if (sha256(result) !== PATCHED_SHA256)
    throw new Error(`the edits made a file of SHA-256 ${sha256(result)}: once the encoder's tests pass, make that PATCHED_SHA256`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
