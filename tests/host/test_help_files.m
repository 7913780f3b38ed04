function test_help_files()
  % The help files: beside its module the .mex is what runs and the .m gives
  % `help` (with the build's version) and `lookfor`; alone, the .m stops
  % with NAME:notBuilt and says how to build the module.
  version = getenv('WARP_VERSION');
  assert(! isempty(version), 'WARP_VERSION is not set');
  modules = {'tiltwarp', 'Resize an image vertically'
             'spinwarp', 'Rotate an image'};
  for k = 1:rows(modules)
    [module, h1] = modules{k, :};
    file = which(module);
    [folder, ~, extension] = fileparts(file);
    assert(strcmp(extension, ['.' mexext()]), '%s runs %s, not the module', module, file);
    assert(isfile(fullfile(folder, [module '.m'])), 'no %s.m beside %s', module, file);

    text = evalc(sprintf('help %s', module));
    assert(! isempty(strfind(text, [upper(module) '  ' h1])), 'help %s: no H1 line "%s"', module, h1);
    assert(! isempty(strfind(text, ['warpmodules ' version ','])), ...
           'help %s does not name version %s', module, version);
    assert(any(strcmp(lookfor(lower(h1)), module)), 'lookfor %s does not find %s', lower(h1), module);

    alone = tempname();
    mkdir(alone);
    copyfile(fullfile(folder, [module '.m']), alone);
    addpath(alone);
    unwind_protect
      assert(strcmp(which(module), fullfile(alone, [module '.m'])), 'the lone help file is not found');
      text = evalc(sprintf('help %s', module));
      assert(! isempty(strfind(text, h1)), 'help %s from the lone help file: no H1 line', module);
      message = '';
      try
        feval(module, ones(4, 4), 2);
      catch failure
        assert(strcmp(failure.identifier, [module ':notBuilt']), 'lone %s.m: identifier "%s" (%s)', ...
               module, failure.identifier, failure.message);
        message = failure.message;
      end
      assert(! isempty(strfind(message, 'cmake --build build')) ...
             && ! isempty(strfind(message, ['warpmodules-' version '.tar.gz'])), ...
             'lone %s.m does not say how to build the module: "%s"', module, message);
    unwind_protect_cleanup
      rmpath(alone);
      confirm_recursive_rmdir(false, 'local');
      rmdir(alone, 's');
    end_unwind_protect
    assert(strcmp(which(module), file), '%s does not run the module again after the lone help file', module);
  end
end
