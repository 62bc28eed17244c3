#!/usr/bin/env node
// Makes the installed MP3 encoder's classic script reuse its per-frame work
// arrays instead of allocating them anew for every frame: the collector's
// work, not the encoding, was most of its time, and workers of one page
// stalled each other on it. Every reused array is zeroed where the original
// took a fresh one, so the frames stay the same bytes. The package's own file
// is kept beside it, for the test that compares the two encoders' output.
//
//   node scripts/patch-mp3-encoder.mjs   (run by scripts/install-deps.sh)
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const dist = path.join(path.dirname(fileURLToPath(import.meta.url)), '../ui/node_modules/@breezystack/lamejs/dist');
export const encoderFile = path.join(dist, 'lamejs.iife.js');
export const pristineFile = path.join(dist, 'lamejs.iife.pristine.js');
// The file of @breezystack/lamejs 1.2.7 that these edits were written for.
const PRISTINE_SHA256 = '0be202ec162aa3042d5c5c4e6288ad326cff8cec7312c2894a0a91ad2f9aeda1';

// `Rz(n, make)` gives scratch value `n`, made once by `make` and zeroed at
// every use, as a fresh one would be (each object here starts at zeros);
// `Rk` gives it as it was left, where its first use overwrites all of it.
// The encoder runs one call at a time to its end, and none of these values
// outlives the call that takes it.
const HELPERS =
  'var Rs=[];function Rc(a){if(ArrayBuffer.isView(a))a.fill(0);else if(Array.isArray(a))for(var i=0;i<a.length;i++)Rc(a[i]);' +
  'else for(var k in a)typeof a[k]=="number"?a[k]=0:typeof a[k]=="object"&&a[k]!==null&&Rc(a[k]);return a}' +
  'function Rz(n,make){return Rs[n]?Rc(Rs[n]):Rs[n]=make()}function Rk(n,make){return Rs[n]||(Rs[n]=make())}';

let slot = 0;
const reuse = (make) => `Rz(${slot++},function(){${make.includes('return') ? make : `return ${make}`}})`;
const keep = (make) => `Rk(${slot++},function(){return ${make}})`;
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
  [
    'var x=R.internal_flags,H=new ya,p=Z1(576),B=Z1(wa.SFBMAX),I=new we,v0,b=new G2,',
    `var x=R.internal_flags,H=${keep('new ya')},${scratch([['p', 'Z1(576)'], ['B', 'Z1(wa.SFBMAX)']])},I=new we,v0,${scratch([['b', 'new G2']])},`,
  ],
  [
    'var s=new D,r=i.l3_enc,n=z(7+15+1),f=z(7+15+1),Y=z(7+15+1),J=z(7+15+1);',
    `var s=${keep('new D')},r=i.l3_enc,${scratch([['n', 'z(7+15+1)'], ['f', 'z(7+15+1)'], ['Y', 'z(7+15+1)'], ['J', 'z(7+15+1)']])};`,
  ],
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

const sha256 = (text) => createHash('sha256').update(text).digest('hex');

function main() {
  if (!existsSync(pristineFile)) copyFileSync(encoderFile, pristineFile);
  const source = readFileSync(pristineFile, 'utf8');
  if (sha256(source) !== PRISTINE_SHA256) throw new Error(`${pristineFile} is not the file these edits were written for`);
  const temporary = `${encoderFile}.tmp`;
  writeFileSync(temporary, patched(source));
  renameSync(temporary, encoderFile);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
