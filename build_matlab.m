function out_dir = build_matlab(out_dir, varargin)
%BUILD_MATLAB  Build the warp modules with mex, for MATLAB (R2018a or later) or GNU Octave.
%   BUILD_MATLAB builds every module listed in mex/modules.list with MEX
%   into the folder build/matlab at the repository's top, copies the
%   modules' help files beside them and writes the folder's Contents.m.
%   It runs from any current folder: the sources are found from this
%   file's own place.
%
%   BUILD_MATLAB(OUT_DIR) builds into OUT_DIR instead (made if missing; a
%   relative OUT_DIR is taken from the current folder).
%
%   The kernels are written on Google Highway (release 1.0.3 is the one
%   tested), which every build needs: the installed one where pkg-config
%   finds it (libhwy, say Debian's libhwy-dev; not on Windows); else
%
%     BUILD_MATLAB(OUT_DIR, 'Highway', SOURCE)
%
%   with SOURCE the release tarball highway-1.0.3.tar.gz (checked by its
%   SHA-256) or its unpacked folder (OUT_DIR may be [] for the default);
%   else the release is downloaded from GitHub (websave or urlwrite) and
%   checked. A tarball is unpacked into build/highway-source at the
%   repository's top. Highway's library sources are then compiled once,
%   with the shared sources, and linked into each module, which needs no
%   Highway library at run time.
%
%   DIR = BUILD_MATLAB(...) returns the folder's full path. Then
%
%     addpath(DIR)
%     help tiltwarp
%
%   In MATLAB the modules use the typed-data API (mex -R2018a) and are
%   compiled as C++17 with the flags their results depend on: no
%   contraction to fused multiply-add and no value-changing optimisation
%   (-ffp-contract=off -fno-fast-math with GCC and clang, Linux and macOS
%   alike; /fp:precise with Microsoft Visual C++). A compiler configuration
%   that asks for fast math is refused. Select a C++ compiler first with
%   "mex -setup C++".
%
%   In GNU Octave, mex is "mkoctfile --mex"; the same sources are built
%   with the same flags and MX_HAS_INTERLEAVED_COMPLEX=1, which selects
%   Octave's typed-data MEX calls.

  top = fileparts(mfilename('fullpath'));
  highway_source = highway_option(varargin);
  if nargin < 1 || isempty(out_dir)
    out_dir = fullfile(top, 'build', 'matlab');
  elseif ~is_absolute(out_dir)
    out_dir = fullfile(pwd, out_dir);
  end
  if ~exist(out_dir, 'dir') && ~mkdir(out_dir)
    error('build_matlab:outDir', 'build_matlab: cannot make the folder %s', out_dir);
  end

  version = project_version(top);
  modules = module_names(top);
  in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if in_octave
    flags = octave_flags();
  else
    flags = matlab_flags();
  end
  highway = highway_build(top, highway_source, in_octave);
  flags = [flags, highway.flags];

  if in_octave
    % mkoctfile passes the paths to the shell unquoted, so a space in a
    % folder's name would split it: the build runs in the repository's top
    % on relative paths, into a staging folder there, and each module is
    % then moved to OUT_DIR.
    caller_dir = pwd;
    restore = onCleanup(@() cd(caller_dir));
    cd(top);
    staging = fullfile('build', sprintf('build_matlab_%d', getpid()));
    if ~exist(staging, 'dir') && ~mkdir(staging)
      error('build_matlab:outDir', 'build_matlab: cannot make the folder %s', fullfile(top, staging));
    end
    remove_staging = onCleanup(@() remove_folder(fullfile(top, staging), true));
    include_dir = '.';
  else
    include_dir = top;
  end

  % The shared folders' sources and Highway's are compiled once, and each
  % module is linked from its own sources and these objects.
  if in_octave
    object_dir = fullfile(staging, 'objects');   % removed with the staging folder
  else
    object_dir = tempname();
    remove_objects = onCleanup(@() remove_folder(object_dir, false));
  end
  make_folder(object_dir);
  shared = [shared_sources(top, include_dir), highway.sources];
  objects = compile_objects(shared, [flags, {['-I' include_dir]}], object_dir, in_octave);

  for k = 1:numel(modules)
    name = modules{k};
    sources = [module_sources(top, name, include_dir), objects];
    module_file = [name '.' mexext()];
    if in_octave
      output = {'-o', fullfile(staging, module_file)};
    else
      output = {'-outdir', out_dir, '-output', name};
    end
    fprintf('build_matlab: %s from %d sources and %d shared objects\n', name, ...
            numel(sources) - numel(objects), numel(objects));
    clear(name);   % a module loaded from an earlier build is let go first
    try
      mex(flags{:}, ['-I' include_dir], output{:}, sources{:});
    catch failure
      error('build_matlab:mexFailed', 'build_matlab: mex failed for %s: %s', ...
            name, failure.message);
    end
    if in_octave
      [moved, message] = movefile(fullfile(staging, module_file), fullfile(out_dir, module_file), 'f');
      if ~moved
        error('build_matlab:write', 'build_matlab: cannot move %s into %s: %s', ...
              module_file, out_dir, message);
      end
    end
    % MATLAB and Octave show `help NAME` from the NAME.m beside the module,
    % and call the module in its place.
    write_text(fullfile(out_dir, [name '.m']), fileread(fullfile(top, 'mex', [name '.m'])));
  end
  write_text(fullfile(out_dir, 'Contents.m'), contents_text(top, version, modules));
  fprintf('build_matlab: %d modules of warpmodules %s in %s\n', numel(modules), version, out_dir);
  fprintf('build_matlab: addpath(''%s'') to use them\n', out_dir);
end

function flags = matlab_flags()
  % -R2018a: interleaved complex and typed data (mxGetSingles, ...), 64-bit
  % dimensions. The compiler flags are appended to the configuration's own,
  % so that they come last and win.
  compiler = mex.getCompilerConfigurations('C++', 'Selected');
  if isempty(compiler)
    error('build_matlab:noCompiler', ...
          'build_matlab: no C++ compiler is selected for mex; run "mex -setup C++" first');
  end
  % The optimisation flags come after the compiler flags on mex's command
  % line, so a fast-math flag there would undo ours: refuse it instead.
  configured = [compiler_setting(compiler, 'CompilerFlags') ' ' ...
                compiler_setting(compiler, 'OptimizationFlags')];
  if ~isempty(regexp(configured, '(-ffast-math|-Ofast|-ffp-contract=(fast|on)|/fp:(fast|contract))', 'once'))
    error('build_matlab:fastMath', ...
          ['build_matlab: the selected compiler configuration (%s) asks for fast ' ...
           'math (%s); the modules need exact floating point: select another ' ...
           'configuration with "mex -setup C++"'], compiler.Name, configured);
  end
  if ispc && strncmpi(compiler.Manufacturer, 'Microsoft', 9)
    % /fp:precise keeps every rounding point of the source; Visual C++
    % contracts to fused multiply-add only under /fp:fast or /fp:contract
    % (and, before Visual Studio 2022, with /arch:AVX2), none of which is given.
    flags = {'-R2018a', 'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
  else
    % GCC (Linux, MinGW) and clang (macOS, where contraction is on by default).
    flags = {'-R2018a', 'CXXFLAGS=$CXXFLAGS -std=c++17 -ffp-contract=off -fno-fast-math'};
  end
end

function value = compiler_setting(compiler, field)
  value = '';
  try
    value = compiler.Details.(field);
  catch
    % An older release without this detail: nothing to check.
  end
  if ~ischar(value)
    value = '';
  end
end

function flags = octave_flags()
  % mkoctfile passes -std= and -f options to the compiler after Octave's
  % CXXFLAGS, so they win over them, as in the package's src/Makefile.
  % -O3, the CMake build's level, after Octave's -O2: the kernels are about
  % 1.4 times faster for it (results do not depend on it).
  flags = {'-DMX_HAS_INTERLEAVED_COMPLEX=1', '-O3', '-std=c++17', '-ffp-contract=off', '-fno-fast-math'};
end

function source = highway_option(options)
  % The one option: 'Highway', SOURCE (a tarball or a folder).
  source = '';
  if isempty(options)
    return;
  end
  if numel(options) ~= 2 || ~ischar(options{1}) || ~strcmpi(options{1}, 'Highway') ...
     || ~ischar(options{2}) || isempty(options{2})
    error('build_matlab:badOption', ...
          'build_matlab: the only option is ''Highway'', followed by a tarball or folder of its source');
  end
  source = options{2};
end

function highway = highway_build(top, source, in_octave)
  % How the modules get Google Highway: flags for mex, and the library
  % sources to compile into each module (none for an installed Highway).
  version = '1.0.3';
  sha256 = '566fc77315878473d9a6bd815f7de78c73734acdcb745c3dde8579560ac5440e';
  url = ['https://github.com/google/highway/archive/refs/tags/' version '.tar.gz'];
  highway = struct('flags', {{}}, 'sources', {{}});
  if isempty(source) && ~ispc && system('pkg-config --exists libhwy') == 0
    [~, cflags] = system('pkg-config --cflags libhwy');
    [~, libs] = system('pkg-config --libs libhwy');
    words = regexp(strtrim([cflags ' ' libs]), '\s+', 'split');
    highway.flags = words(~cellfun(@isempty, words));
    fprintf('build_matlab: the installed Highway (pkg-config libhwy)\n');
    return;
  end

  cache = fullfile('build', 'highway-source');   % under the repository's top
  if isempty(source)
    tarball = fullfile(top, cache, ['highway-' version '.tar.gz']);
    if ~exist(tarball, 'file')
      make_folder(fullfile(top, cache));
      fprintf('build_matlab: no installed Highway found; downloading release %s from %s\n', version, url);
      try
        if exist('websave') ~= 0 %#ok<EXIST>
          websave(tarball, url);
        else
          urlwrite(url, tarball);
        end
      catch failure
        if exist(tarball, 'file')
          delete(tarball);
        end
        error('build_matlab:noHighway', ...
              ['build_matlab: Google Highway %s is needed: pkg-config finds no installed one, ' ...
               'and its download from %s failed (%s). Install it (Debian: libhwy-dev), or give ' ...
               'its release source: build_matlab(OUT_DIR, ''Highway'', ''highway-%s.tar.gz'' or ' ...
               'its unpacked folder)'], version, url, failure.message, version);
      end
    end
  elseif exist(source, 'dir')
    tarball = '';
    folder = source;
  elseif exist(source, 'file')
    tarball = source;
  else
    error('build_matlab:noHighway', 'build_matlab: the Highway source %s does not exist', source);
  end

  if ~isempty(tarball)
    found = file_sha256(tarball, in_octave);
    if ~strcmp(found, sha256)
      error('build_matlab:noHighway', ...
            ['build_matlab: %s is not the Highway %s release tarball: its SHA-256 is %s, ' ...
             'the release''s %s'], tarball, version, found, sha256);
    end
    folder = fullfile(cache, ['highway-' version]);
    if ~exist(fullfile(top, folder, 'hwy', 'highway.h'), 'file')
      make_folder(fullfile(top, cache));
      untar(tarball, fullfile(top, cache));
    end
    folder_on_disk = fullfile(top, folder);
    if in_octave
      include = folder;   % Octave's build runs in the top on relative paths
    else
      include = folder_on_disk;
    end
  else
    folder_on_disk = folder;
    include = folder;
  end
  listed = regexp(read_or_empty(fullfile(folder_on_disk, 'CMakeLists.txt')), ...
                  '^project\(hwy VERSION ([0-9.]+)\)', 'tokens', 'once', 'lineanchors');
  if isempty(listed) || ~strcmp(listed{1}, version)
    error('build_matlab:noHighway', 'build_matlab: %s is not the source of Highway %s', ...
          folder_on_disk, version);
  end
  % The library's sources: hwy/*.cc but the tests.
  listing = dir(fullfile(folder_on_disk, 'hwy', '*.cc'));
  names = sort({listing.name});
  names = names(cellfun(@isempty, regexp(names, '_test\.cc$', 'once')));
  highway.sources = cellfun(@(n) fullfile(include, 'hwy', n), names, 'UniformOutput', false);
  highway.flags = {'-DHWY_STATIC_DEFINE', ['-I' include]};
  fprintf('build_matlab: Highway %s from %s, linked into each module\n', version, folder_on_disk);
end

function hex = file_sha256(path, in_octave)
  if in_octave
    hex = hash('sha256', fileread(path));
    return;
  end
  file = fopen(path, 'r');
  if file < 0
    error('build_matlab:noHighway', 'build_matlab: cannot read %s', path);
  end
  bytes = fread(file, inf, '*uint8');
  fclose(file);
  digest = java.security.MessageDigest.getInstance('SHA-256');
  digest.update(typecast(bytes, 'int8'));
  hex = lower(reshape(dec2hex(typecast(digest.digest(), 'uint8'), 2).', 1, []));
end

function text = read_or_empty(path)
  text = '';
  if exist(path, 'file')
    text = fileread(path);
  end
end

function make_folder(folder)
  if ~exist(folder, 'dir') && ~mkdir(folder)
    error('build_matlab:outDir', 'build_matlab: cannot make the folder %s', folder);
  end
end

function sources = module_sources(top, name, base)
  % The module's gateway NAME/NAME_gateway.cpp and the sources of its folder
  % (folder_sources). The paths returned start with BASE (the top itself,
  % or '.' from there).
  gateway = fullfile(name, [name '_gateway.cpp']);
  if ~exist(fullfile(top, gateway), 'file')
    error('build_matlab:noGateway', 'build_matlab: no gateway %s', fullfile(top, gateway));
  end
  sources = [{fullfile(base, gateway)}, folder_sources(top, name, base)];
end

function sources = shared_sources(top, base)
  % The sources of the folders every module draws on (folder_sources).
  sources = {};
  for folder = shared_dirs(top)
    sources = [sources, folder_sources(top, folder{1}, base)]; %#ok<AGROW>
  end
end

function sources = folder_sources(top, folder, base)
  % The same selection as package/Makefile (keep the two consistent): every
  % .cpp file of FOLDER except the gateways (*_gateway.cpp) and the files
  % only the project's tests use (*_reference.cpp, *_plain.cpp). New
  % source files need no edit.
  listing = dir(fullfile(top, folder, '*.cpp'));
  names = sort({listing.name});
  names = names(cellfun(@isempty, regexp(names, '_(gateway|reference|plain)\.cpp$', 'once')));
  sources = cellfun(@(n) fullfile(base, folder, n), names, 'UniformOutput', false);
end

function objects = compile_objects(sources, flags, object_dir, in_octave)
  % Compiles SOURCES (mex -c) into the empty folder OBJECT_DIR and returns
  % the objects' paths. The objects are named after their sources' file
  % names, which are therefore distinct.
  fprintf('build_matlab: compiling %d shared sources once\n', numel(sources));
  try
    if in_octave
      % Octave's mex takes the object's name (-o) for one source at a time.
      for k = 1:numel(sources)
        [~, stem] = fileparts(sources{k});
        mex(flags{:}, '-c', sources{k}, '-o', fullfile(object_dir, [stem '.o']));
      end
    else
      mex(flags{:}, '-c', '-outdir', object_dir, sources{:});
    end
  catch failure
    error('build_matlab:mexFailed', 'build_matlab: mex failed for the shared sources: %s', ...
          failure.message);
  end
  % .o, or .obj on Windows.
  listing = dir(object_dir);
  listing = listing(~cellfun(@isempty, regexp({listing.name}, '\.(o|obj)$', 'once')));
  if numel(listing) ~= numel(sources)
    error('build_matlab:objects', ...
          'build_matlab: %d objects from %d shared sources in %s: two sources share a file name', ...
          numel(listing), numel(sources), object_dir);
  end
  objects = cellfun(@(n) fullfile(object_dir, n), sort({listing.name}), 'UniformOutput', false);
end

function dirs = shared_dirs(top)
  % The folders every module draws on are listed once, in package/Makefile.
  line = regexp(fileread(fullfile(top, 'package', 'Makefile')), ...
                '^SHARED_DIRS := ([^\r\n]*)', 'tokens', 'once', 'lineanchors');
  if isempty(line)
    error('build_matlab:noSharedDirs', 'build_matlab: no SHARED_DIRS line in package/Makefile');
  end
  dirs = regexp(strtrim(line{1}), '\s+', 'split');
end

function modules = module_names(top)
  modules = regexp(fileread(fullfile(top, 'mex', 'modules.list')), '^[a-z]\w*', ...
                   'match', 'lineanchors');
  if isempty(modules)
    error('build_matlab:noModules', 'build_matlab: no module in mex/modules.list');
  end
end

function version = project_version(top)
  % The one version of the project: project(warp_modules VERSION x.y.z ...).
  found = regexp(fileread(fullfile(top, 'CMakeLists.txt')), ...
                 'project\(\s*warp_modules\s+VERSION\s+([0-9][0-9.]*)', 'tokens', 'once');
  if isempty(found)
    error('build_matlab:noVersion', ...
          'build_matlab: no project(warp_modules VERSION x.y.z ...) in CMakeLists.txt');
  end
  version = found{1};
end

function text = contents_text(top, version, modules)
  % One line per module with the summary of its help file's H1 line.
  width = max(cellfun(@numel, modules));
  lines = cell(1, numel(modules));
  for k = 1:numel(modules)
    help_file = fileread(fullfile(top, 'mex', [modules{k} '.m']));
    h1 = regexp(help_file, '^%\s*\w+\s+([^\r\n]*)', 'tokens', 'once', 'lineanchors');
    if isempty(h1)
      error('build_matlab:noH1', 'build_matlab: mex/%s.m has no H1 line', modules{k});
    end
    lines{k} = sprintf('%%   %-*s - %s', width, modules{k}, strtrim(h1{1}));
  end
  text = fileread(fullfile(top, 'mex', 'Contents.m.in'));
  text = strrep(text, '@PROJECT_VERSION@', version);
  text = strrep(text, '@MODULE_LINES@', strjoin(lines, sprintf('\n')));
end

function write_text(path, text)
  file = fopen(path, 'w');
  if file < 0
    error('build_matlab:write', 'build_matlab: cannot write %s', path);
  end
  fprintf(file, '%s', text);
  fclose(file);
end

function remove_folder(folder, in_octave)
  if exist(folder, 'dir')
    if in_octave
      asked = confirm_recursive_rmdir(false);   % Octave would ask first
      rmdir(folder, 's');
      confirm_recursive_rmdir(asked);
    else
      rmdir(folder, 's');
    end
  end
end

function absolute = is_absolute(path)
  absolute = ~isempty(regexp(path, '^([/\\]|[A-Za-z]:[/\\])', 'once'));
end
